/*
 * Exports send results with their goods lines as a CSV file in CP932. write calls build, which
 * looks up the goods lines of each given record, passes every field through quoted and then
 * toCp932, and returns the whole file as bytes; only then is the file opened. The columns hang
 * together by position: the 53 titles are the 38 recordColumns followed by the 15 lineColumns, so
 * a change to one list needs the same change in the titles.
 */
#include "transmission/SendResultCsv.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "transmission/SendResultQuery.h"

#include <QSaveFile>
#include <QSqlQuery>
#include <cerrno>
#include <iconv.h>

namespace SendResultCsv {

namespace {

// One iconv conversion state, closed at the end.
class Converter {
public:
    // iconv_open reports failure as -1, not as null, which is why valid and the destructor compare
    // with that value.
    Converter()
        : m_cd(iconv_open("CP932", "UTF-8"))
    {
    }
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The bytes of one character's UTF-8, or nothing when CP932 has no such character.
    bool convert(const QByteArray &utf8, QByteArray &out)
    {
        // Puts the descriptor back in its initial state, so a character that failed before cannot
        // affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char *in = const_cast<char *>(utf8.constData());
        size_t inLeft = size_t(utf8.size());
        char *to = buffer;
        size_t toLeft = sizeof buffer;
        // On failure nothing has been appended yet, so out is unchanged and the caller can put a
        // substitute there.
        if (iconv(m_cd, &in, &inLeft, &to, &toLeft) == size_t(-1))
            return false;
        out.append(buffer, qsizetype(sizeof buffer - toLeft));
        return true;
    }

private:
    iconv_t m_cd;
};

} // namespace

const QStringList &titles()
{
    static const QStringList list { QStringLiteral("httpステータス"), QStringLiteral("httpタイムスタンプ"),
        QStringLiteral("http通信最終結果"), QStringLiteral("送信者識別符号"),
        QStringLiteral("送信者識別符号区分"), QStringLiteral("送信番号"), QStringLiteral("手続ID"),
        QStringLiteral("バージョン"), QStringLiteral("氏名"), QStringLiteral("国籍"),
        QStringLiteral("生年月日"), QStringLiteral("在留資格"), QStringLiteral("上陸年月日"),
        QStringLiteral("旅券等種類"), QStringLiteral("旅券番号"), QStringLiteral("許可書番号"),
        QStringLiteral("出国区分"), QStringLiteral("出国予定日"), QStringLiteral("出国予定地"),
        QStringLiteral("出国予定便"), QStringLiteral("販売場識別符号"), QStringLiteral("手続委託型区分"),
        QStringLiteral("手続委託型合算区分"), QStringLiteral("販売場名称"), QStringLiteral("販売場所在地"),
        QStringLiteral("事業者氏名名称"), QStringLiteral("事業者納税地"), QStringLiteral("譲渡年月日"),
        QStringLiteral("譲渡時刻"), QStringLiteral("伝票番号"), QStringLiteral("運送区分"),
        QStringLiteral("運送事業者氏名名称"), QStringLiteral("一般物品合計額[円]"),
        QStringLiteral("消耗品合計額[円]"), QStringLiteral("酒税適用有無（全体）"),
        QStringLiteral("酒税免税対象販売合計額"), QStringLiteral("酒税免税対象酒類総本数"),
        QStringLiteral("備考"), QStringLiteral("物品一連番号"), QStringLiteral("物品区分"),
        QStringLiteral("品名"), QStringLiteral("JANコード"), QStringLiteral("数量"), QStringLiteral("単位"),
        QStringLiteral("単価[円]"), QStringLiteral("販売価額[円]"), QStringLiteral("消費税軽減税率対象区分"),
        QStringLiteral("酒税適用有無（物品）"), QStringLiteral("（酒税）品目分類"),
        QStringLiteral("（酒税）アルコール分[%]"), QStringLiteral("（酒税）税率[円/kl]"),
        QStringLiteral("（酒税）容器容量[ml]"), QStringLiteral("（酒税）本数") };
    return list;
}

const QStringList &recordColumns()
{
    static const QStringList list = QStringLiteral(
        "HTTP_STATUS HTTP_TIMESTAMP RECENT_RESULT SENDERID SENDERIDTYPE SENDNO PROCEDURESID VERSION_ NAME "
        "NATION BIRTH STATUS LANDDATE DOCTYPE PASSPORTNO LANDINGPERMITNO PORTTYPE DEPARTDATE PORT VEHICLE "
        "SHOPID SHOPTYPE SUMORNOT SHOPNAME SHOPPLACE BIZNAME BIZPLACE SELLDATE SELLTIME RECEIPTNO TRANSORNOT "
        "TRANSNAME GENERALTOTAL CONSUMTOTAL LQEXEMPTORNOT LQTOTAL LQTOTALNUM NOTE")
                                        .split(u' ');
    return list;
}

const QStringList &lineColumns()
{
    static const QStringList list
        = QStringLiteral("SERIAL GOODSTYPE GOODS_NAME JANCODE NUMBER UNIT UNITPRICE "
                         "PRICE REDUCED LQINDIVIDUAL LQCODE LQALCOHOL LQTAXRATE "
                         "LQCAPACITY LQNUMBER")
              .split(u' ');
    return list;
}

// A field goes out as it is unless it holds a comma, a quote or a line break. Otherwise it is
// enclosed in quotes with inner quotes doubled: a"b,c becomes "a""b,c".
QString quoted(const QString &field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r') && !field.contains(u'\n'))
        return field;
    QString inner = field;
    inner.replace(u'"', QStringLiteral("\"\""));
    // Every line break of the file is CR LF, inside a field too: a lone LF or CR would split the
    // line for a reader that takes it as a line end.
    inner.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF pairs are already single LFs here, so this touches only lone CRs. Without that order a
    // pair would end up as two line breaks.
    inner.replace(u'\r', u'\n');
    inner.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return u'"' + inner + u'"';
}

// Converts character by character, so one that CP932 lacks costs a single question mark and not
// the whole field. changed is only ever set to true; the caller has to clear it beforehand.
QByteArray toCp932(const QString &text, bool &changed)
{
    // An iconv descriptor carries conversion state and must not be used by two threads at once, so
    // each thread keeps its own.
    static thread_local Converter converter;
    if (!converter.valid())
        throw AppError(QStringLiteral("文字コードCP932へ変換できません。"));
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is handled as one unit, so an emoji becomes one question mark, not two.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length - 1;
        // ASCII skips iconv and keeps its byte value.
        if (one.at(0).unicode() < 0x80) {
            out.append(char(one.at(0).unicode()));
        } else if (!converter.convert(one.toUtf8(), out)) {
            out.append('?');
            changed = true;
        }
    }
    return out;
}

// Adds its counts to outcome as it goes, so after an exception they cover only the part already
// built.
QByteArray build(QSqlDatabase db, const QList<QSqlRecord> &rows, Outcome &outcome)
{
    QByteArray bytes;
    auto addLine = [&](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            bool changed = false;
            if (i > 0)
                bytes += ',';
            bytes += toCp932(quoted(fields.at(i)), changed);
            // Counts fields, not characters: a field with three replaced characters adds one.
            if (changed)
                ++outcome.changedFields;
        }
        bytes += "\r\n";
    };
    addLine(titles());

    QSqlQuery lines(db);
    lines.setForwardOnly(true);
    // Prepared once and run again for each record with its MASTER_SER. DETAILS_SER settles the
    // order of lines with equal SERIAL.
    SqlPrepare(lines,
        QStringLiteral("SELECT %1 FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL, DETAILS_SER")
            .arg(lineColumns().join(QStringLiteral(", "))));
    // Stands in for the record columns from a record's second goods line on, keeping the goods
    // fields under their titles.
    const QStringList empty(recordColumns().size(), QString());
    for (const QSqlRecord &row : rows) {
        lines.addBindValue(row.value(QStringLiteral("MASTER_SER")));
        SqlExec(lines);
        bool first = true;
        // One CSV line per goods line: a record with three gives three lines, only the first
        // showing the record's own fields. A record without goods lines adds none.
        while (lines.next()) {
            QStringList fields;
            if (first) {
                for (const QString &column : recordColumns())
                    fields << SendResultQuery::fieldText(row.value(column));
            } else {
                fields = empty;
            }
            // Values are read by index, which works because the SELECT is built from the same
            // list.
            for (int i = 0; i < lineColumns().size(); ++i)
                fields << SendResultQuery::fieldText(lines.value(i));
            addLine(fields);
            ++outcome.lines;
            first = false;
        }
        // Releases the result set but keeps the prepared statement for the next record.
        lines.finish();
    }
    return bytes;
}

// Reports an AppError or a failed save through outcome.error; other exceptions pass to the caller.
Outcome write(QSqlDatabase db, const QList<QSqlRecord> &rows, const QString &path)
{
    Outcome outcome;
    try {
        const QByteArray bytes = build(db, rows, outcome);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target only in commit, so a
        // failure at any of these steps leaves an existing file at path as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            outcome.error
                = QStringLiteral("CSVファイルを書き込めません。\r\n%1\r\n%2").arg(path, file.errorString());
            return outcome;
        }
        outcome.written = true;
    } catch (const AppError &error) {
        outcome.error = error.message();
    }
    return outcome;
}

} // namespace SendResultCsv

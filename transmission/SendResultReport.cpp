#include "transmission/SendResultReport.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "transmission/SendResultQuery.h"

#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <memory>

namespace SendResultReport {

namespace {

constexpr int kFont = 11;
constexpr qreal kWidth = 190; // A4 less the two margins of 10 mm

QString grouped(const QVariant &value, const QString &unit)
{
    if (value.isNull())
        return {};
    return QLocale(QLocale::English).toString(value.toLongLong()) + unit;
}

QString coded(const QString &code, const QStringList &texts)
{
    bool ok = false;
    const int index = code.toInt(&ok);
    if (!ok || index < 0 || index >= texts.size())
        return code;
    return texts.at(index);
}

QList<QSqlRecord> readAll(QSqlDatabase db, const QString &statement, const QVariant &key)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    SqlPrepare(query, statement);
    query.addBindValue(key);
    SqlExec(query);
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    return rows;
}

// One row of equal cells: "[name]" texts, or captions as they are.
void addRow(ReportBand &band, qreal y, const QStringList &texts, bool bold, bool italic = false,
    const QList<int> &rightAligned = {})
{
    const qreal cell = kWidth / qMax<qsizetype>(1, texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        ReportText &text = band.addText(QRectF(i * cell, y, cell - 0.5, Report::lineHeightMm(kFont)),
            texts.at(i), kFont, rightAligned.contains(int(i)) ? Qt::AlignRight : Qt::AlignLeft);
        text.bold = bold;
        text.italic = italic;
    }
}

QStringList names(const QString &prefix, const QStringList &fields)
{
    QStringList out;
    for (const QString &field : fields)
        out << u'[' + prefix + field + u']';
    return out;
}

const QList<QStringList> kRecordRows {
    { "RECENT_RESULT", "HTTP_STATUS", "HTTP_STATUS_MES", "HTTP_TIMESTAMP", "SENDERID", "SENDERIDTYPE",
        "SENDNO", "PROCEDURESID", "VERSION_" },
    { "NAME", "NATION", "BIRTH", "STATUS", "LANDDATE", "DOCTYPE", "PASSPORTNO", "LANDINGPERMITNO" },
    { "PORTTYPE", "DEPARTDATE", "PORT", "VEHICLE", "SHOPID", "SHOPTYPE", "SUMORNOT" },
    { "SHOPNAME", "SHOPPLACE", "BIZNAME", "BIZPLACE" },
    { "SELLDATE", "SELLTIME", "RECEIPTNO", "TRANSORNOT", "TRANSNAME" },
    { "GENERALTOTAL", "CONSUMTOTAL", "LQEXEMPTORNOT", "LQTOTAL", "LQTOTALNUM" },
    { "NOTE" },
};
const QStringList kAnswerRow { "CHECKDATE", "RESULT", "RECEIVENO" };
const QStringList kLineRow1 { "SERIAL", "GOODSTYPE", "GOODS_NAME", "JANCODE", "NUMBER", "UNIT", "UNITPRICE",
    "PRICE", "REDUCED" };
const QStringList kLineRow2 { "LQINDIVIDUAL", "LQCODE", "LQALCOHOL", "LQTAXRATE", "LQCAPACITY", "LQNUMBER" };

const QList<QStringList> kCaptions {
    { "送信状態", "HTTPコード", "HTTPメッセージ", "HTTPタイムS", "送信者識別符号", "区分*1", "送信番号",
        "手続きID", "バージョン" },
    { "氏名", "国籍", "生年月日", "在留資格", "上陸年月日", "旅券等種類", "旅券番号", "許可証番号" },
    { "出国区分", "出国予定日", "出国予定地", "出国予定便", "販売場識別符号", "手続委託型区分",
        "手続委託型合算区分" },
    { "販売場名称", "販売場所在地", "事業者氏名名称", "事業者納税地" },
    { "譲渡年月日", "譲渡時刻", "伝票番号", "運送区分", "運送事業者氏名名称" },
    { "一般物品合計額", "消耗品合計額", "酒税適用有無", "酒税免税対象販売合計額", "酒税免税対象酒類総本数" },
    { "備考" },
    { "受付チェック日時", "受付結果", "受付番号" },
    { "物品一連番号", "物品区分", "品名", "JANコード", "数量", "単位", "単価", "販売価額", "軽減対象区分" },
    { "酒税適用有無", "（酒税）品目分類", "（酒税）アルコール分", "（酒税）税率", "（酒税）容器容量",
        "（酒税）本数" },
};

// Bold cells of the record rows.
bool boldCell(int row, const QString &field)
{
    switch (row) {
    case 0:
        return field == "RECENT_RESULT" || field == "SENDNO" || field == "VERSION_";
    case 1:
    case 5:
    case 6:
        return true;
    case 4:
        return field == "RECEIPTNO";
    default:
        return false;
    }
}

QString lineValue(const QSqlRecord &line, const QString &field)
{
    const QVariant v = line.value(field);
    const QString text = SendResultQuery::fieldText(v);
    if (field == "GOODSTYPE")
        return text == "1" ? QStringLiteral("1:一般物品") : text == "2" ? QStringLiteral("2:消耗品") : text;
    if (field == "NUMBER")
        return grouped(v, {});
    if (field == "UNITPRICE" || field == "PRICE")
        return grouped(v, QStringLiteral("円"));
    if (field == "REDUCED")
        return coded(text, { QStringLiteral("0:軽減対象外"), QStringLiteral("1:軽減対象") });
    if (field == "LQINDIVIDUAL")
        return coded(text, { QStringLiteral("0:適用なし"), QStringLiteral("1:適用あり") });
    if (field == "LQALCOHOL")
        return grouped(v, QStringLiteral("%"));
    if (field == "LQTAXRATE")
        return grouped(v, QStringLiteral("円/kl"));
    if (field == "LQCAPACITY")
        return grouped(v, QStringLiteral("ml"));
    if (field == "LQNUMBER")
        return grouped(v, QStringLiteral("本"));
    return text;
}

QString recordValue(const QSqlRecord &record, const QString &field)
{
    const QVariant v = record.value(field);
    const QString text = SendResultQuery::fieldText(v);
    if (field == "PORTTYPE")
        return coded(text,
            { QStringLiteral("未定"), QStringLiteral("空港"), QStringLiteral("港"), QStringLiteral("その他"),
                QStringLiteral("不明") });
    if (field == "SHOPTYPE")
        return coded(text, { QStringLiteral("0:一般型"), QStringLiteral("1:委託型") });
    if (field == "SUMORNOT")
        return coded(text, { QStringLiteral("0:合計判定なし"), QStringLiteral("1:合計判定あり") });
    if (field == "TRANSORNOT")
        return coded(text, { QStringLiteral("0:通常"), QStringLiteral("1:直送") });
    if (field == "LQEXEMPTORNOT")
        return coded(text, { QStringLiteral("0:適用なし"), QStringLiteral("1:適用あり") });
    if (field == "GENERALTOTAL" || field == "CONSUMTOTAL" || field == "LQTOTAL")
        return grouped(v, QStringLiteral("円"));
    if (field == "LQTOTALNUM")
        return grouped(v, QStringLiteral("本"));
    return text;
}

} // namespace

QList<Entry> load(QSqlDatabase db, const QList<QSqlRecord> &rows)
{
    QList<Entry> entries;
    for (const QSqlRecord &row : rows) {
        Entry entry;
        entry.record = row;
        const QVariant key = row.value(QStringLiteral("MASTER_SER"));
        entry.answers = readAll(db,
            QStringLiteral(
                "SELECT * FROM REC_HEADER_TABLE WHERE SEND_MASTER_SER = ? ORDER BY REC_MASTER_SER"),
            key);
        entry.lines = readAll(db,
            QStringLiteral("SELECT * FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL, DETAILS_SER"),
            key);
        entries << entry;
    }
    return entries;
}

QString value(const Entry &entry, const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 1 && (name.at(0) == u'A' || name.at(0) == u'L')) {
        const int k = name.mid(1, dot - 1).toInt();
        const QString field = name.mid(dot + 1);
        if (name.at(0) == u'A')
            return k < entry.answers.size() ? SendResultQuery::fieldText(entry.answers.at(k).value(field))
                                            : QString();
        return k < entry.lines.size() ? lineValue(entry.lines.at(k), field) : QString();
    }
    return recordValue(entry.record, name);
}

Report layout(const QList<Entry> &entries)
{
    Report report(QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10));
    const qreal line = Report::lineHeightMm(kFont);

    ReportBand header;
    ReportText &title
        = header.addText(QRectF(0, 0, 150, line * 1.4), QStringLiteral("Kestrel 購入記録表　データ一覧"), 15);
    title.bold = true;
    title.underline = true;
    header.addText(
        QRectF(150, 0, 40, line), QStringLiteral("P.[PAGE#] / [TOTALPAGES#]"), kFont, Qt::AlignRight);
    qreal y = line * 1.6;
    for (const QStringList &captions : kCaptions) {
        addRow(header, y, captions, false, false);
        y += line;
    }
    header.addRule(y + 0.5, 0, kWidth, 0.4);
    header.heightMm = y + 1;
    report.setPageHeader(header);

    auto shared = std::make_shared<QList<Entry>>(entries);
    report.setValues([shared](const QString &name, int row) {
        return row >= 0 && row < shared->size() ? value(shared->at(row), name) : QString();
    });

    for (int row = 0; row < entries.size(); ++row) {
        const Entry &entry = entries.at(row);
        ReportBand band;
        qreal top = 0.5;
        for (int r = 0; r < kRecordRows.size(); ++r) {
            const QStringList &fields = kRecordRows.at(r);
            const qreal cell = kWidth / fields.size();
            for (int i = 0; i < fields.size(); ++i) {
                const bool money = r == 5 && (i == 0 || i == 1 || i == 3 || i == 4);
                ReportText &text = band.addText(QRectF(i * cell, top, cell - 0.5, line),
                    u'[' + fields.at(i) + u']', kFont, money ? Qt::AlignRight : Qt::AlignLeft);
                text.bold = boldCell(r, fields.at(i));
            }
            top += line;
        }
        for (int a = 0; a < entry.answers.size(); ++a) {
            addRow(band, top, names(QStringLiteral("A%1.").arg(a), kAnswerRow), false, true);
            top += line;
        }
        for (int l = 0; l < entry.lines.size(); ++l) {
            addRow(band, top, names(QStringLiteral("L%1.").arg(l), kLineRow1), false, false, { 4, 6, 7 });
            top += line;
            addRow(band, top, names(QStringLiteral("L%1.").arg(l), kLineRow2), false, false, { 2, 3, 4, 5 });
            top += line;
        }
        band.addRule(top + 0.5, 0, kWidth);
        band.heightMm = top + 1;
        report.addKeptTogether({ band }, row);
    }
    return report;
}

bool writePdf(const Report &report, const QString &path, const QString &creator)
{
    QPdfWriter writer(path);
    writer.setTitle(kPdfTitle);
    writer.setCreator(creator);
    writer.setResolution(600);
    const QString xmp = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%3</rdf:li></rdf:Alt></dc:description>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>")
                            .arg(kPdfTitle.toHtmlEscaped(), kPdfAuthor, kPdfSubject);
    writer.setDocumentXmpMetadata(xmp.toUtf8());
    return report.paint(writer);
}

} // namespace SendResultReport

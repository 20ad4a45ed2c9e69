/*
 * Loads send records with their answers and goods lines, lays them out as a landscape A4 report
 * and writes it to a PDF file or a printer. load gathers the entries, layout measures and places
 * them, and writePdf or printOn takes the finished report. The cells hold bracketed names such as
 * [A0.RESULT], which are resolved through value by the callback that layout sets. Column widths
 * are measured on texts from that same function, so measuring and drawing agree. The field and
 * caption tables are tied together by position.
 */
#include "transmission/SendResultReport.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"
#include "transmission/SendResultQuery.h"

#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSqlQuery>
#include <climits>
#include <memory>

namespace SendResultReport {

namespace {

// Used both for measuring the cells and for drawing them; with two different sizes the measured
// widths would no longer suit the texts.
constexpr int kFont = 11;
constexpr qreal kMargin = 10;
constexpr qreal kGap = 1.5; // between two cells of a row
constexpr qreal kPad = 0.5; // measured widths are rounded by the device; a little room for it
// Free texts wrap within their cells; every other value (identifiers, codes, dates, amounts) is
// given the width of its longest value.
const QStringList kWrapping { "HTTP_STATUS_MES", "NAME", "SHOPNAME", "SHOPPLACE", "BIZNAME", "BIZPLACE",
    "TRANSNAME", "NOTE", "GOODS_NAME" };

// Formats a whole number with thousands separators and its unit: 12345 with 円 gives 12,345円. A
// null gives an empty text, as toLongLong would turn it into 0.
QString grouped(const QVariant &value, const QString &unit)
{
    if (value.isNull())
        return {};
    return QLocale(QLocale::English).toString(value.toLongLong()) + unit;
}

// Uses the code as an index into the texts, so their order is the code's meaning: "1" takes the
// second one. An empty, non-numeric or out-of-range code is returned unchanged and stays visible
// in the report.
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

// The position of a row matters elsewhere: boldCell and the right alignment in layout go by row
// number, and kCaptions has its entries in the same order. Inserting or moving a row means
// changing those too.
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

// Entries 0 to 6 belong to kRecordRows, 7 to kAnswerRow, 8 and 9 to the two goods-line rows. Each
// entry needs one caption per field: a missing one leaves a blank heading, a surplus one would
// index past the row's cells.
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

// Turns a goods-line field into its printed form. Amounts start from the raw value so that null
// and 0 stay distinct; codes start from the trimmed text, since padding must not get into the
// comparison.
QString lineValue(const QSqlRecord &line, const QString &field)
{
    const QVariant v = line.value(field);
    const QString text = SendResultQuery::fieldText(v);
    // These codes start at 1, so coded with its zero-based index does not fit here.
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

// The counterpart of lineValue for the send record. Fields not named here appear as the list shows
// them, through fieldText.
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

// Runs two queries per record, so the time grows with the length of the list. Errors are not
// caught here: a failed read leaves the function instead of returning a partial report.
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
        // This order decides which line becomes L0, L1 and so on in the layout. DETAILS_SER
        // settles the order of lines with an equal SERIAL.
        entry.lines = readAll(db,
            QStringLiteral("SELECT * FROM DETAILS_TABLE WHERE MASTER_SER = ? ORDER BY SERIAL, DETAILS_SER"),
            key);
        entries << entry;
    }
    return entries;
}

// Resolves a cell name: L1.PRICE is PRICE of the second goods line, A0.RESULT is RESULT of the
// first answer, and a name without a dot is a field of the record itself. An index past the end
// gives an empty text.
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

// Shares a row's width among its columns and returns their positions. The widths plus the gaps
// fill the given width, unless the needs are all zero.
QList<Cell> placeColumns(const QList<ColumnNeed> &needs, qreal width, qreal gap)
{
    QList<Cell> cells;
    if (needs.isEmpty())
        return cells;
    const qreal room = width - gap * qreal(needs.size() - 1);
    qreal whole = 0;
    qreal wrapping = 0;
    qreal wrappingLeast = 0;
    for (const ColumnNeed &need : needs) {
        (need.wraps ? wrapping : whole) += need.width;
        // A free text shorter than its least width asks only for what it needs, which leaves more
        // room for the others.
        if (need.wraps)
            wrappingLeast += qMin(need.width, need.least);
    }
    QList<qreal> widths;
    if (whole + wrapping <= room) {
        // Everything fits on one line: the room left is shared out by need.
        const qreal scale = room / qMax(whole + wrapping, 0.001);
        // With a room of 100 and needs of 20 and 30 the scale is 2, giving 40 and 60.
        for (const ColumnNeed &need : needs)
            widths << need.width * scale;
    } else if (whole + wrappingLeast <= room) {
        // The free texts give way, each keeping at least its least width; they wrap.
        const qreal over = qMax(wrapping - wrappingLeast, 0.001);
        // What remains is divided in proportion to how much each free text had to give up. With a
        // room of 100, a fixed column of 60 and a free text needing 80 but at least 20, left is 20
        // and over is 60, so the text gets 20 + 60 * 20 / 60 = 40.
        const qreal left = room - whole - wrappingLeast;
        for (const ColumnNeed &need : needs) {
            const qreal least = qMin(need.width, need.least);
            widths << (need.wraps ? least + (need.width - least) * left / over : need.width);
        }
    } else {
        // More than a page can hold: all shrink alike, and what no longer fits is elided visibly.
        const qreal scale = room / (whole + wrappingLeast);
        // With a room of 100, a fixed 90 and a least width of 60 shrink by 100 / 150 to 60 and 40.
        for (const ColumnNeed &need : needs)
            widths << (need.wraps ? qMin(need.width, need.least) : need.width) * scale;
    }
    qreal x = 0;
    for (const qreal w : widths) {
        cells << Cell { x, w };
        x += w + gap;
    }
    return cells;
}

// Works in two passes: first each row's columns are sized over all entries, then the page header
// and one band per entry are drawn from those same cells. That is why the captions at the top line
// up with the values in every block.
Report layout(const QList<Entry> &entries)
{
    Report report(QPageSize(QPageSize::A4), QMarginsF(kMargin, kMargin, kMargin, kMargin));
    report.setOrientation(QPageLayout::Landscape);
    const qreal width = report.contentWidthMm();
    const qreal line = Report::lineHeightMm(kFont);

    // Every row of the block: its fields, captions and how each cell is drawn.
    struct Row {
        QStringList fields;
        QStringList captions;
        QList<bool> bold;
        QList<bool> right;
        bool italic = false;
        QList<Cell> cells;
    };
    // Collects the texts a column will show across all entries. An empty prefix reads the record
    // once; A and L go through each answer or goods line, up to count.
    const auto values = [&entries](const QString &prefix, const QString &field, int count) {
        QStringList out;
        for (const Entry &entry : entries) {
            const int n
                = prefix.isEmpty() ? 1 : int(prefix == u"A" ? entry.answers.size() : entry.lines.size());
            for (int k = 0; k < qMin(n, count); ++k)
                out << value(entry,
                    prefix.isEmpty() ? field : QStringLiteral("%1%2.%3").arg(prefix).arg(k).arg(field));
        }
        return out;
    };
    QList<Row> rows;
    const auto addRow = [&](const QStringList &fields, const QStringList &captions, const QString &prefix,
                            const QList<int> &rightAligned, bool italic, int recordRow) {
        Row row;
        row.fields = fields;
        row.captions = captions;
        row.italic = italic;
        QList<ColumnNeed> needs;
        for (int i = 0; i < fields.size(); ++i) {
            const QString &field = fields.at(i);
            const bool bold = recordRow >= 0 && boldCell(recordRow, field);
            row.bold << bold;
            row.right << rightAligned.contains(i);
            // The caption is the starting point for the width, so a column with short or no values
            // still has room for its heading.
            const qreal caption = Report::textWidthMm(captions.value(i), kFont);
            qreal widest = caption;
            for (const QString &text : values(prefix, field, INT_MAX))
                widest = qMax(widest, Report::textWidthMm(text, kFont, bold));
            // The caption's width also serves as the least width, so a free text that gives way
            // does not become narrower than its heading.
            needs << ColumnNeed { widest + kPad, kWrapping.contains(field), caption + kPad };
        }
        row.cells = placeColumns(needs, width, kGap);
        rows << row;
    };
    // Row 5 holds the totals; its index 2 is left-aligned because LQEXEMPTORNOT is a code and not
    // an amount.
    for (int r = 0; r < kRecordRows.size(); ++r)
        addRow(kRecordRows.at(r), kCaptions.at(r), {}, r == 5 ? QList<int> { 0, 1, 3, 4 } : QList<int> {},
            false, r);
    // Remembers where the record rows end. The drawing loop below uses it as its limit, so the
    // record rows must be added before the answer and goods-line rows.
    const qsizetype answerRow = rows.size();
    addRow(kAnswerRow, kCaptions.at(7), QStringLiteral("A"), {}, true, -1);
    const qsizetype lineRow = rows.size();
    addRow(kLineRow1, kCaptions.at(8), QStringLiteral("L"), { 4, 6, 7 }, false, -1);
    addRow(kLineRow2, kCaptions.at(9), QStringLiteral("L"), { 2, 3, 4, 5 }, false, -1);

    const auto addCells
        = [line](ReportBand &band, const Row &row, qreal y, const QStringList &texts, bool captions) {
              // Cells are taken by index, so the texts must follow the field order of the row.
              // Captions are drawn plain, which matches how their width was measured.
              for (qsizetype i = 0; i < texts.size(); ++i) {
                  const Cell &cell = row.cells.at(i);
                  ReportText &text = band.addText(QRectF(cell.x, y, cell.width, line), texts.at(i), kFont,
                      row.right.at(i) ? Qt::AlignRight : Qt::AlignLeft);
                  text.bold = !captions && row.bold.at(i);
                  text.italic = !captions && row.italic;
                  // A caption is never cut; a free text wraps; any other value has its cell's width.
                  text.grows = captions || kWrapping.contains(row.fields.at(i));
              }
          };

    ReportBand header;
    ReportText &title = header.addText(
        QRectF(0, 0, width - 40, line * 1.4), QStringLiteral("Kestrel 購入記録表　データ一覧"), 15);
    title.bold = true;
    title.underline = true;
    header.addText(
        QRectF(width - 40, 0, 40, line), QStringLiteral("P.[PAGE#] / [TOTALPAGES#]"), kFont, Qt::AlignRight);
    // Leaves 0.2 of a line below the title, which is 1.4 lines high.
    qreal y = line * 1.6;
    for (const Row &row : rows) {
        addCells(header, row, y, row.captions, true);
        y += line;
    }
    header.addBottomRule(0, width, 0.4);
    header.heightMm = y + 1;
    report.setPageHeader(header);

    // The callback keeps its own copy of the entries, shared by its copies, because the report is
    // returned and used after the caller's list may be gone.
    auto shared = std::make_shared<QList<Entry>>(entries);
    report.setValues([shared](const QString &name, int row) {
        return row >= 0 && row < shared->size() ? value(shared->at(row), name) : QString();
    });

    // Builds the bracketed names that value later takes apart: prefix L0. and field PRICE give
    // [L0.PRICE].
    const auto names = [](const QString &prefix, const QStringList &fields) {
        QStringList out;
        for (const QString &field : fields)
            out << u'[' + prefix + field + u']';
        return out;
    };
    for (int e = 0; e < entries.size(); ++e) {
        const Entry &entry = entries.at(e);
        ReportBand band;
        qreal top = 0.5;
        // Only the record rows are drawn here. Answers and goods lines follow in as many rows as
        // the entry has, so the band's height varies: one answer and two lines make 7 + 1 + 4 = 12
        // text lines.
        for (qsizetype r = 0; r < answerRow; ++r) {
            addCells(band, rows.at(r), top, names({}, rows.at(r).fields), false);
            top += line;
        }
        for (int a = 0; a < entry.answers.size(); ++a) {
            addCells(band, rows.at(answerRow), top, names(QStringLiteral("A%1.").arg(a), kAnswerRow), false);
            top += line;
        }
        for (int l = 0; l < entry.lines.size(); ++l) {
            addCells(band, rows.at(lineRow), top, names(QStringLiteral("L%1.").arg(l), kLineRow1), false);
            top += line;
            // The second row of a goods line has its own columns, so it must use the cells at
            // lineRow + 1.
            addCells(band, rows.at(lineRow + 1), top, names(QStringLiteral("L%1.").arg(l), kLineRow2), false);
            top += line;
        }
        band.addBottomRule(0, width);
        band.heightMm = top + 1;
        // The entry's index goes along with the band as the row number with which the callback
        // finds the right entry again.
        report.addKeptTogether({ band }, e);
    }
    return report;
}

// Writes the report as a PDF with its own metadata and returns whether painting succeeded.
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
    // This packet takes the place of the one Qt would generate, so the title has to be repeated in
    // it. It is escaped first, since a character such as & would break the XML.
    writer.setDocumentXmpMetadata(xmp.toUtf8());
    return report.paint(writer);
}

bool printOn(const Report &report, QPrinter &printer, const QString &creator)
{
    // PDF output goes through writePdf so that the file gets the same metadata as a direct export.
    // Without a file name there is nowhere to write, and the result is false.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty() && writePdf(report, printer.outputFileName(), creator);
    printer.setDocName(kPdfTitle);
    printer.setCreator(creator);
    return report.print(printer);
}

} // namespace SendResultReport

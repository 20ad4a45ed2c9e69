/*
 * Builds small reports, writes them to PDF and reads page count, page size and text back to check
 * how Report lays out its bands. pagedReport() puts a full report together from lineBand() bands
 * and marks each row with a number, which rowsIn() later picks out of the extracted text. Lengths
 * are millimetres on the report side and points on the PDF side. Placeholder texts are checked
 * without painting, and the preview dialog is driven with mouse clicks. The PDF files lie in
 * temporary directories that go away with their slot.
 */
#include "testsupport/PdfReader.h"
#include "testsupport/TestRegistry.h"

#include "shared/Report.h"
#include "shared/ReportPreview.h"

#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text box starts at the band's top left corner and is as high as the band, so the band's
// height alone decides how much of the page it takes.
ReportBand lineBand(const QString &text, qreal heightMm)
{
    ReportBand band;
    band.addText(QRectF(0, 0, 100, heightMm), text);
    band.heightMm = heightMm;
    return band;
}

// An A4 report with a page header holding the page numbers, a column header, a page footer and
// `rows` rows of 10 mm.
Report pagedReport(int rows)
{
    Report report(QPageSize(QPageSize::A4), QMarginsF(20, 20, 20, 20));
    report.setPageHeader(lineBand(QStringLiteral("Page.[PAGE#] / [TOTALPAGES#]"), 10));
    report.setColumnHeader(lineBand(QStringLiteral("COLUMNS"), 10));
    report.setPageFooter(lineBand(QStringLiteral("FOOTNOTE"), 10));
    report.setRowBand(lineBand(QStringLiteral("row [val_row]"), 10));
    report.setRowCount(rows);
    // Rows count from 0 and are padded to three digits, so 60 rows read R000 to R059 and rowsIn()
    // can look for a fixed pattern. Other names give a space.
    report.setValues([](const QString &name, int row) {
        return name == u"val_row" ? QStringLiteral("R%1").arg(row, 3, 10, QLatin1Char('0'))
                                  : QStringLiteral(" ");
    });
    return report;
}

// Keeps the matches in text order, duplicates included, so that a row printed twice or in the
// wrong place shows up when the caller compares the list.
QStringList rowsIn(const QString &text)
{
    QStringList rows;
    for (const QRegularExpressionMatch &match :
        QRegularExpression(QStringLiteral("R\\d{3}")).globalMatch(text))
        rows << match.captured(0);
    return rows;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void resolvedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value and row") << QStringLiteral("a[val_x]b") << 3 << QStringLiteral("a<val_x:4>b");
        QTest::newRow("two values") << QStringLiteral("[v][w]") << 1 << QStringLiteral("<v:4><w:4>");
        QTest::newRow("page numbers")
            << QStringLiteral("Page.[PAGE#] / [TOTALPAGES#]") << 2 << QStringLiteral("Page.2 / 5");
        // With page 0 the page placeholders stay as they are. They are not handed to the values
        // callback either, which would have turned them into "<PAGE#:4>".
        QTest::newRow("page numbers before the layout")
            << QStringLiteral("[PAGE#]/[TOTALPAGES#]") << 0 << QStringLiteral("[PAGE#]/[TOTALPAGES#]");
        QTest::newRow("no brackets") << QStringLiteral("消耗品") << 1 << QStringLiteral("消耗品");
        // A bracket without its partner is ordinary text.
        QTest::newRow("lone bracket") << QStringLiteral("a[b") << 1 << QStringLiteral("a[b");
    }
    void resolvedText()
    {
        QFETCH(QString, text);
        QFETCH(int, page);
        QFETCH(QString, expected);
        Report report(QPageSize(QPageSize::A4), QMarginsF());
        // Echoes its arguments, so the expected text shows which name and which row the callback
        // was given.
        report.setValues(
            [](const QString &name, int row) { return QStringLiteral("<%1:%2>").arg(name).arg(row); });
        // The row is 4 and the total is 5 throughout; only the text and the page vary.
        QCOMPARE(report.resolvedText(text, 4, page, 5), expected);
    }

    void valueWithoutCallbackIsSpace()
    {
        Report report(QPageSize(QPageSize::A4), QMarginsF());
        QCOMPARE(report.resolvedText(QStringLiteral("[val_x]"), 0, 1, 1), QStringLiteral(" "));
    }

    // Many rows run over pages: every page has its header with the page numbers, the column header
    // and the footer, and every row is printed once, in order.
    void rowsRunOverPages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paged.pdf"));
        const Report report = pagedReport(60);
        QVERIFY(report.writePdf(path, QStringLiteral("t"), QStringLiteral("c")));
        const PdfFacts facts = ReadPdfFacts(path);
        // 257 mm between the margins: 30 mm of headers and footer leave room for 22 rows.
        QCOMPARE(facts.pages, 3);
        // A4 is 210 x 297 mm and a point is 1/72 inch: 210 / 25.4 * 72 = 595.3 and 297 / 25.4 * 72
        // = 841.9.
        QCOMPARE(qRound(facts.pageSizePt.width()), 595);
        QCOMPARE(qRound(facts.pageSizePt.height()), 842);
        QStringList all;
        for (int page = 1; page <= 3; ++page) {
            const QString text = ReadPdfText(path, page);
            QVERIFY2(text.contains(QStringLiteral("Page.%1 / 3").arg(page)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("COLUMNS")));
            QVERIFY(text.contains(QStringLiteral("FOOTNOTE")));
            // Lower-case "row" occurs only in the row band, so its first and last positions
            // enclose all rows of the page.
            QVERIFY(text.indexOf(QStringLiteral("COLUMNS")) < text.indexOf(QStringLiteral("row")));
            QVERIFY(text.lastIndexOf(QStringLiteral("row")) < text.indexOf(QStringLiteral("FOOTNOTE")));
            all << rowsIn(text);
        }
        // The pages hold 22, 22 and 16 rows. A wrong size ends the test here, before at() could be
        // called with an index out of range.
        QCOMPARE(all.size(), 60);
        for (int row = 0; row < 60; ++row)
            QCOMPARE(all.at(row), QStringLiteral("R%1").arg(row, 3, 10, QLatin1Char('0')));
        // Counting the pages for a printer has to agree with the PDF. The temporary printer lives
        // until the end of the full expression, so the reference stays valid during the call.
        QCOMPARE(report.pageCount(*std::make_unique<QPrinter>(QPrinter::HighResolution)), 3);
    }

    // A kept-together block that does not fit on what is left of a page starts the next page; bands
    // that are not kept together fill the page.
    void keptTogetherMovesToNextPage_data()
    {
        QTest::addColumn<bool>("keptTogether");
        QTest::addColumn<int>("blockOnFirstPage");
        QTest::newRow("kept together") << true << 0;
        // The margins leave 277 mm, and FIRST takes 200 of them. The remaining 77 mm hold two
        // blocks of 30 mm but not the 90 mm of all three, so free bands put two on the first page
        // and a kept-together block puts none.
        QTest::newRow("free") << false << 2;
    }
    void keptTogetherMovesToNextPage()
    {
        QFETCH(bool, keptTogether);
        QFETCH(int, blockOnFirstPage);
        Report report(QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10));
        report.addBand(lineBand(QStringLiteral("FIRST"), 200));
        const QList<ReportBand> block { lineBand(QStringLiteral("BLOCK1"), 30),
            lineBand(QStringLiteral("BLOCK2"), 30), lineBand(QStringLiteral("BLOCK3"), 30) };
        if (keptTogether) {
            report.addKeptTogether(block);
        } else {
            for (const ReportBand &band : block)
                report.addBand(band);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.pdf"));
        QVERIFY(report.writePdf(path, QString(), QString()));
        QCOMPARE(ReadPdfFacts(path).pages, 2);
        const QString first = ReadPdfText(path, 1);
        QCOMPARE(int(first.count(QStringLiteral("BLOCK"))), blockOnFirstPage);
        // Both pages together must hold exactly three blocks, so none is lost or printed twice at
        // the break.
        QCOMPARE(int(ReadPdfText(path, 2).count(QStringLiteral("BLOCK"))), 3 - blockOnFirstPage);
    }

    // A text that grows pushes what lies below it down, and the band with it.
    void growingTextMovesWhatLiesBelow()
    {
        Report report(QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10));
        ReportBand band;
        // addText() gives access to the item stored in the band, so the flag can be set after
        // adding.
        band.addText(QRectF(0, 0, 100, 5), QStringLiteral("L1\nL2\nL3\nL4")).grows = true;
        // Starts at 5 mm, just where the box above ends, so whatever that text grows by has to
        // move this one down.
        band.addText(QRectF(0, 5, 100, 5), QStringLiteral("BELOW"));
        band.heightMm = 10;
        report.addBand(band);
        report.addBand(lineBand(QStringLiteral("NEXT"), 5));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grow.pdf"));
        QVERIFY(report.writePdf(path, QString(), QString()));
        const QStringList lines = ReadPdfText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList words;
        // A line of nothing but spaces survives SkipEmptyParts. simplified() empties it and
        // removeAll() drops it, so that the positions compared below count printed texts only.
        for (const QString &line : lines)
            words << line.simplified();
        words.removeAll(QString());
        QCOMPARE(words.mid(0, 6),
            (QStringList { QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                QStringLiteral("L4"), QStringLiteral("BELOW"), QStringLiteral("NEXT") }));
    }

    void receiptPageSize()
    {
        // ExactMatch keeps the custom size from being replaced by a similar standard one.
        Report report(QPageSize(QSizeF(58, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
            QMarginsF(4, 0, 4, 5));
        report.addBand(lineBand(QStringLiteral("消耗品"), 5));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        QVERIFY(report.writePdf(path, QString(), QString()));
        const PdfFacts facts = ReadPdfFacts(path);
        // 58 mm is 58 / 25.4 * 72 = 164.4 points; the height is that of A4.
        QCOMPARE(qRound(facts.pageSizePt.width()), 164);
        QCOMPARE(qRound(facts.pageSizePt.height()), 842);
        QVERIFY(ReadPdfText(path).contains(QStringLiteral("消耗品")));
    }

    // The list report's PDF export paints on a QPdfWriter (for its metadata).
    void paintsOnPdfWriter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("writer.pdf"));
        {
            // The inner scope destroys the writer, which completes the file, before the PDF is
            // read.
            QPdfWriter writer(path);
            writer.setTitle(QStringLiteral("Kestrel 購入記録表"));
            writer.setCreator(QStringLiteral("Kestrel"));
            QVERIFY(pagedReport(30).paint(writer));
        }
        // With room for 22 rows on a page, 30 rows need two pages.
        QCOMPARE(ReadPdfFacts(path).pages, 2);
        QVERIFY(ReadPdfText(path, 2).contains(QStringLiteral("Page.2 / 2")));
    }

    void previewShowsThePages()
    {
        const Report report = pagedReport(60);
        ReportPreviewDialog dialog(report, nullptr);
        int printed = 0;
        // Returns false on the first click, when printed becomes 1, and true on the second.
        dialog.setPrintAction(QStringLiteral("印刷"), [&printed] { return ++printed > 1; });
        // isHidden() is needed because isVisible() would be false for any button before the dialog
        // is shown.
        QVERIFY(dialog.pdfButton()->isHidden()); // no PDF button without its action
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The pages may appear only once events have been processed, so this polls the count
        // instead of reading it once.
        QTRY_COMPARE(dialog.previewWidget()->pageCount(), 3);
        // An action that is not done keeps the preview open; one that is done closes it.
        QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
        QCOMPARE(printed, 2);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

KESTREL_TEST(TestReport)
#include "TestReport.moc"

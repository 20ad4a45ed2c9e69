#include "testsupport/FreshHome.h"
#include "testsupport/OpenedFiles.h"
#include "testsupport/PdfReader.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelSettings.h"
#include "sales_desk/PrintedListsWiring.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/Report.h"
#include "shared/ReportPreview.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The amounts agree with each other, 3 × 1000 = 3000, so totals can be worked out by counting
// lines: two confirmed lines give 6 pieces and 6000.
GoodsLine goodsLine(const QString &jan, GoodsLine::GoodsType type)
{
    GoodsLine line;
    line.janCode = jan;
    line.goodsName = QStringLiteral("品名") + jan;
    line.goodsType = type;
    line.quantity = 3;
    line.unitPrice = 1000;
    line.linePrice = 3000;
    return line;
}

// One accepted call of the print hook. The pdf path stays empty where a test's own hook writes no
// file.
struct PrintJob {
    QString printer;
    QString title;
    QString pdf;
};

} // namespace

class TestPrintedListsWiring : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Grows by one with each print that is not refused, and its size also numbers the next job's
    // file.
    QList<PrintJob> m_jobs;
    // When false, the print hook refuses before it notes a job, so m_jobs stays as it was.
    bool m_printerAnswers = true;
    GoodsLines m_lines;
    // 0 is A4 (595 pt wide), 1 is 58 mm paper (164 pt) and 2 is 80 mm paper (227 pt).
    int m_paperSize = 0;
    bool m_pdfOutput = false;

    // A wiring whose prints go to PDF files.
    std::unique_ptr<PrintedListsWiring> makeWiring()
    {
        auto wiring = std::make_unique<PrintedListsWiring>();
        PrintedListsWiring::Hooks &hooks = wiring->hooks();
        // The hooks that capture `this` read the members when they are called, not when they are
        // made, so a test may still change m_lines or m_printerAnswers after makeWiring.
        hooks.lines = [this] { return m_lines; };
        hooks.shopName = [] { return QStringLiteral("本店"); };
        hooks.visitorEntry = [] {
            VisitorEntry entry;
            entry.sellDate = QDate(2024, 3, 4);
            entry.sellTime = QTime(17, 45);
            return entry;
        };
        hooks.paperSize = [this] { return m_paperSize; };
        hooks.printerName = [] { return QStringLiteral("Receipt-1"); };
        hooks.pdfOutput = [this] { return m_pdfOutput; };
        hooks.sendNo = [] { return QStringLiteral("20240304174500001"); };
        hooks.print = [this](const Report &report, const QString &printer, const QString &title) {
            if (!m_printerAnswers)
                return false;
            // The number is the count of jobs so far: the first print of a test goes to job0.pdf,
            // a second one to job1.pdf. As init clears m_jobs while m_dir stays, the next test
            // writes over job0.pdf, so a job's file has to be read within its own test.
            const QString pdf = m_dir.filePath(QStringLiteral("job%1.pdf").arg(m_jobs.size()));
            m_jobs << PrintJob { printer, title, pdf };
            // The result of the writing is the printer's answer, so a PDF that cannot be written
            // counts as a refused print.
            return report.writePdf(pdf, title, QStringLiteral("Kestrel"));
        };
        return wiring;
    }

private slots:
    // Qt Test runs all the tests and data rows on one object and calls init before each row, so
    // whatever a test changed in the members has to be put back here.
    void init()
    {
        m_jobs.clear();
        m_printerAnswers = true;
        m_paperSize = 0;
        m_pdfOutput = false;
        // Drops what an earlier test opened, so that a later TakeOpenedFiles gives this test's
        // files alone.
        TakeOpenedFiles();
        // The middle line, index 1, is the one consumables line; nothingToPrintMakesNoJob relies
        // on that place.
        m_lines = { goodsLine(QStringLiteral("4901234567894"), GoodsLine::GoodsType::General),
            goodsLine(QStringLiteral("4912345678904"), GoodsLine::GoodsType::Consumables),
            goodsLine(QStringLiteral("4500000000001"), GoodsLine::GoodsType::General) };
    }

    void inputFromTheHooks()
    {
        auto wiring = makeWiring();
        wiring->hooks().sendNo = [] { return QStringLiteral("20240304174500001"); };
        const PrintedListInput input = wiring->input();
        QCOMPARE(input.lines.size(), 3);
        QCOMPARE(input.shopName, QStringLiteral("本店"));
        QCOMPARE(input.sellDate, QDate(2024, 3, 4));
        QCOMPARE(input.sellTime, QTime(17, 45));
        QCOMPARE(input.sendNo, QStringLiteral("20240304174500001"));
        // Without a verdict's totals those of the confirmed lines are printed, as the verdict shows them.
        QCOMPARE(input.totals.totalCount, 0);
        // The lines come from goodsLine without a state, which is why the count was 0 above. Now
        // all three are confirmed, and the next step takes the third out again.
        for (GoodsLine &line : m_lines)
            line.state = GoodsLine::State::Set;
        // A line under change does not count: two lines are left, 2 × 3 = 6 pieces and 2 × 3000 =
        // 6000.
        m_lines[2].state = GoodsLine::State::Change;
        QCOMPARE(wiring->input().totals.totalCount, 6);
        QCOMPARE(wiring->input().totals.sumTotal, 6000);
        // Once the hook is set, its totals win over the sum of the confirmed lines, 9900 instead
        // of 6000.
        wiring->hooks().totals = [](const GoodsLines &) { return PrintedListTotals { 1, 9900 }; };
        QCOMPARE(wiring->input().totals.sumTotal, 9900);
    }

    // Each list goes to the settings' printer once, in the layout of the paper setting.
    void printsOnTheSettingsPrinter_data()
    {
        QTest::addColumn<bool>("goodsList");
        QTest::addColumn<int>("paperSize");
        QTest::addColumn<int>("widthPt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Widths are in points, 72 to the inch: 58 mm / 25.4 × 72 = 164.4, rounded to 164. In the
        // same way 80 mm gives 227 and the 210 mm of A4 give 595.
        QTest::newRow("consumables 58 mm")
            << false << 1 << 164 << QStringLiteral("消耗品 品目および数量リスト")
            << QStringLiteral("4912345678904");
        QTest::newRow("consumables A4") << false << 0 << 595 << QStringLiteral("消耗品 品目および数量リスト")
                                        << QStringLiteral("4912345678904");
        QTest::newRow("goods 80 mm") << true << 2 << 227 << QStringLiteral("販売商品リスト")
                                     << QStringLiteral("JAN 4500000000001");
        // A paper setting outside 0 to 2 still prints, in the 80 mm layout.
        QTest::newRow("goods unexpected paper")
            << true << 5 << 227 << QStringLiteral("販売商品リスト") << QStringLiteral("2024/03/04 17:45");
    }
    void printsOnTheSettingsPrinter()
    {
        QFETCH(bool, goodsList);
        QFETCH(int, paperSize);
        QFETCH(int, widthPt);
        QFETCH(QString, title);
        QFETCH(QString, text);
        m_paperSize = paperSize;
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        const auto outcome = goodsList ? wiring->printGoodsList() : wiring->printConsumablesList();
        QCOMPARE(outcome, PrintedListsWiring::Outcome::Printed);
        QCOMPARE(m_jobs.size(), 1);
        QCOMPARE(m_jobs.first().printer, QStringLiteral("Receipt-1"));
        QCOMPARE(m_jobs.first().title, title);
        // The page width tells which layout was used, since the job itself carries no paper size.
        QCOMPARE(qRound(ReadPdfFacts(m_jobs.first().pdf).pageSizePt.width()), widthPt);
        QVERIFY(ReadPdfText(m_jobs.first().pdf).contains(text));
        QVERIFY(answers.shown().isEmpty());
    }

    // With "PDF ファイルに出力" each list is a PDF of one page named after the send number and the
    // list, in the settings' folder (made when missing), opened through the desktop for viewing.
    void listToPdfWithoutPrinter_data()
    {
        QTest::addColumn<bool>("goodsList");
        QTest::addColumn<int>("paperSize");
        QTest::addColumn<int>("widthPt");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("texts");
        const QString consumables = QStringLiteral("20240304174500001_消耗品リスト.pdf");
        const QString goods = QStringLiteral("20240304174500001_販売商品リスト.pdf");
        const QString consumablesTitle = QStringLiteral("消耗品 品目および数量リスト");
        const QString goodsTitle = QStringLiteral("販売商品リスト");
        // The same texts are looked for in all three paper layouts, so only what each layout
        // prints can stand in these lists.
        const QStringList consumablesTexts { QStringLiteral("品目および数量リスト"),
            QStringLiteral("4912345678904"), QStringLiteral("本店"), QStringLiteral("2024/03/04"),
            QStringLiteral("日本を出国するまで") };
        const QStringList goodsTexts { QStringLiteral("JAN 4500000000001"),
            QStringLiteral("20240304174500001"), QStringLiteral("2024/03/04 17:45"), QStringLiteral("合計") };
        QTest::newRow("consumables A4")
            << false << 0 << 595 << consumables << consumablesTitle << consumablesTexts;
        QTest::newRow("consumables 58 mm")
            << false << 1 << 164 << consumables << consumablesTitle << consumablesTexts;
        QTest::newRow("consumables 80 mm")
            << false << 2 << 227 << consumables << consumablesTitle << consumablesTexts;
        QTest::newRow("goods A4") << true << 0 << 595 << goods << goodsTitle << goodsTexts;
        QTest::newRow("goods 58 mm") << true << 1 << 164 << goods << goodsTitle << goodsTexts;
        QTest::newRow("goods 80 mm") << true << 2 << 227 << goods << goodsTitle << goodsTexts;
    }
    void listToPdfWithoutPrinter()
    {
        QFETCH(bool, goodsList);
        QFETCH(int, paperSize);
        QFETCH(int, widthPt);
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QFETCH(QStringList, texts);
        m_paperSize = paperSize;
        m_pdfOutput = true;
        ScriptedMessageAnswers answers;
        QTemporaryDir dir;
        // The path is named but not created, so the print has to make the folder itself.
        const QString folder = dir.filePath(QStringLiteral("リスト"));
        auto wiring = makeWiring();
        wiring->hooks().pdfFolder = [folder] { return folder; };
        // Copied from a fresh wiring that still has its defaults. The file then goes through the
        // normal way of opening, which TakeOpenedFiles below can observe.
        wiring->hooks().openFile = PrintedListsWiring().hooks().openFile; // the desktop's own
        const auto outcome = goodsList ? wiring->printGoodsList() : wiring->printConsumablesList();
        QCOMPARE(outcome, PrintedListsWiring::Outcome::WrittenPdf);
        QVERIFY(m_jobs.isEmpty()); // no printer was asked
        const QString path = QDir(folder).filePath(fileName);
        QCOMPARE(wiring->lastPdf(), path);
        QVERIFY(QFileInfo::exists(path));
        const PdfFacts facts = ReadPdfFacts(path);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(qRound(facts.pageSizePt.width()), widthPt);
        const QString text = ReadPdfText(path);
        // The whole text of the PDF goes into the failure message, since a missing piece of text
        // says little without what was there instead.
        for (const QString &expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        const QString info = ReadPdfInfo(path);
        // The title becomes part of the pattern unescaped, so a title in the data rows must not
        // hold characters that are special in a regular expression.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+") + title)), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Kestrel"))), qPrintable(info));
        QCOMPARE(TakeOpenedFiles(), QList<QUrl> { QUrl::fromLocalFile(path) });
        QVERIFY(answers.shown().isEmpty());
    }

    // A new shop: no folder set, the documents folder not made yet, a sale not stored yet.
    void pdfInTheDocumentsFolderOfAFreshHome()
    {
        // Created before the wiring and kept to the end of the test, as the expected path below is
        // built from it.
        FreshHome home;
        m_pdfOutput = true;
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        // With no send number the file name starts with 未登録 and the time from the now hook: 4
        // March 2024, 17:46:05 becomes 20240304_174605.
        wiring->hooks().sendNo = [] { return QString(); };
        wiring->hooks().now = [] { return QDateTime(QDate(2024, 3, 4), QTime(17, 46, 5)); };
        wiring->hooks().openFile = [](const QUrl &) { return false; }; // no viewer on this PC
        // The PDF exists even though nothing could open it, so the outcome is still WrittenPdf and
        // the message is information, not a warning.
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::WrittenPdf);
        const QString path
            = home.path() + QStringLiteral("/Documents/未登録_20240304_174605_販売商品リスト.pdf");
        QCOMPARE(wiring->lastPdf(), path);
        QVERIFY(QFileInfo::exists(path));
        // The clerk is told where the file is when nothing can show it.
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().kind, MsgKind::Information);
        QVERIFY(answers.texts().first().contains(path));
    }

    void unwritablePdfFolderWarns()
    {
        m_pdfOutput = true;
        ScriptedMessageAnswers answers;
        QTemporaryDir dir;
        // A plain file stands where a folder is needed, so "file/sub" cannot be made whatever
        // rights the user running the test has.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto wiring = makeWiring();
        wiring->hooks().pdfFolder = [&blocker] { return blocker.fileName() + QStringLiteral("/sub"); };
        QCOMPARE(wiring->printConsumablesList(), PrintedListsWiring::Outcome::Failed);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().kind, MsgKind::Warning);
        // A list that was not written must not be handed to the desktop either.
        QVERIFY(TakeOpenedFiles().isEmpty());
    }

    // With the preview on, nothing is printed until the clerk prints from the preview.
    void previewBeforePrinting_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("printFromPreview");
        QTest::addColumn<QString>("caption");
        // The caption follows the output, not the way the preview ends: 印刷 for a printer, the PDF
        // wording for a file.
        QTest::newRow("printer, printed") << false << true << QStringLiteral("印刷");
        QTest::newRow("printer, closed") << false << false << QStringLiteral("印刷");
        QTest::newRow("pdf, written") << true << true << QStringLiteral("PDF ファイルに出力");
    }
    void previewBeforePrinting()
    {
        QFETCH(bool, pdf);
        QFETCH(bool, printFromPreview);
        QFETCH(QString, caption);
        m_pdfOutput = pdf;
        ScriptedMessageAnswers answers;
        QTemporaryDir dir;
        auto wiring = makeWiring();
        wiring->hooks().pdfFolder = [&dir] { return dir.path(); };
        wiring->hooks().preview = [] { return true; };
        // Answers as if a viewer took the file; a false would bring the message about where the
        // file is and break the check for no messages at the end.
        wiring->hooks().openFile = [](const QUrl &) { return true; };
        int previews = 0;
        // Shows the real preview dialog but without waiting for a person, and clicks one of its
        // buttons itself. The print callback goes on to the dialog, so the click runs the wiring's
        // own printing. A check that fails in here leaves only this lambda; the test is marked
        // failed, yet the code after printConsumablesList still runs.
        wiring->hooks().showPreview
            = [&](const Report &report, const QString &printCaption, const std::function<bool()> &print) {
                  ++previews;
                  QCOMPARE(printCaption, caption);
                  ReportPreviewDialog dialog(report, nullptr);
                  dialog.setPrintAction(printCaption, print);
                  dialog.show();
                  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
                  // Polled, because the page count may not be ready at the moment the window is
                  // exposed.
                  QTRY_COMPARE(dialog.previewWidget()->pageCount(), 1);
                  QCOMPARE(dialog.windowTitle(), QStringLiteral("印刷プレビュー"));
                  QCOMPARE(dialog.printButton()->text(), caption);
                  // Up to here the dialog has only been shown, so neither a job nor a PDF may
                  // exist yet.
                  QVERIFY(m_jobs.isEmpty() && wiring->lastPdf().isEmpty());
                  // A picture of the screen is taken only when KESTREL_SHOT_DIR is set; the short
                  // wait gives the window time to paint.
                  if (!qEnvironmentVariableIsEmpty("KESTREL_SHOT_DIR")) {
                      QTest::qWait(300);
                      QProcess::execute(QStringLiteral("import"),
                          { QStringLiteral("-window"), QStringLiteral("root"),
                              qEnvironmentVariable("KESTREL_SHOT_DIR") + QStringLiteral("/preview.png") });
                  }
                  // The close button is found by its object name, so renaming it in the dialog
                  // breaks the "closed" row.
                  QPushButton *button = printFromPreview
                      ? dialog.printButton()
                      : dialog.findChild<QPushButton *>(QStringLiteral("PreviewCloseButton"));
                  QTest::mouseClick(button, Qt::LeftButton);
                  // Either button has to close the preview.
                  QVERIFY(!dialog.isVisible());
              };
        const auto outcome = wiring->printConsumablesList();
        QCOMPARE(previews, 1);
        if (!printFromPreview) {
            QCOMPARE(outcome, PrintedListsWiring::Outcome::NotPrinted);
            QVERIFY(m_jobs.isEmpty());
        } else if (pdf) {
            QCOMPARE(outcome, PrintedListsWiring::Outcome::WrittenPdf);
            QVERIFY(QFileInfo::exists(wiring->lastPdf()));
        } else {
            QCOMPARE(outcome, PrintedListsWiring::Outcome::Printed);
            QCOMPARE(m_jobs.size(), 1);
        }
        QVERIFY(answers.shown().isEmpty());
    }

    void nothingToPrintMakesNoJob()
    {
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        // Takes away the one consumables line. Two general lines remain, so the consumables list
        // is empty although the sale is not.
        m_lines.removeAt(1);
        QCOMPARE(wiring->printConsumablesList(), PrintedListsWiring::Outcome::NothingToPrint);
        m_lines.clear();
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::NothingToPrint);
        QVERIFY(m_jobs.isEmpty());
        QVERIFY(answers.shown().isEmpty());
    }

    void refusedPrintWarnsWithThePrinter()
    {
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        // Set after makeWiring, which works because the print hook reads the member at the time of
        // the print.
        m_printerAnswers = false;
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::Failed);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().kind, MsgKind::Warning);
        // The warning names the printer in brackets, so the clerk knows which one to look at.
        QVERIFY(answers.texts().first().contains(QStringLiteral("「Receipt-1」")));
    }

    // A printer that is not there is never swapped for another one.
    void missingPrinterPrintsNothing_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::newRow("none chosen") << QString();
        QTest::newRow("queue gone") << QStringLiteral("kestrel-no-such-queue");
    }
    void missingPrinterPrintsNothing()
    {
        QFETCH(QString, printer);
        Report report(QPageSize(QPageSize::A4), QMarginsF(10, 10, 10, 10));
        // With a band in the report, there is something to print and the refusal comes down to the
        // printer name.
        report.addBand(ReportBand {});
        QVERIFY(!PrintReportOnPrinter(report, printer, QStringLiteral("t")));
        // A text is needed for the empty name too, when no printer has been chosen.
        QVERIFY(!PrintFailedText(printer).isEmpty());
    }

    // The main window reads the sale, the shop name and the paper setting for its lists.
    void mainWindowBindsTheSale()
    {
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        // The settings are filled in before the form is built from them.
        settings->set(SettingKey::ShopName, QStringLiteral("駅前店"));
        settings->set(SettingKey::PaperSize, 1);
        TkstlMainForm form(settings);
        PrintedListsWiring::Hooks &hooks = form.printedLists().hooks();
        QCOMPARE(hooks.paperSize(), 1);
        // Replaces the form's own printing, so that a job made by mistake below would show up in
        // m_jobs and not on a printer.
        hooks.print = [this](const Report &, const QString &printer, const QString &title) {
            m_jobs << PrintJob { printer, title, QString() };
            return true;
        };
        const PrintedListInput input = form.printedLists().input();
        QCOMPARE(input.shopName, QStringLiteral("駅前店"));
        QCOMPARE(input.sellDate, form.visitorEntry().sellDate);
        QVERIFY(input.lines.isEmpty());
        // The new form holds no lines, so both buttons run their whole path and end without a job.
        form.GoodsPrtBitBtnClick();
        form.ConsumPrtBitBtnClick();
        QVERIFY(m_jobs.isEmpty());
    }
};

KESTREL_TEST(TestPrintedListsWiring)
#include "TestPrintedListsWiring.moc"

#include "testsupport/OpenedFiles.h"
#include "testsupport/PdfReader.h"
#include "testsupport/TestCupsServer.h"
#include "testsupport/TestRegistry.h"

#include "sales_desk/PrintedListsWiring.h"
#include "sales_desk/PrinterSetup.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

// The lists printed for real through CUPS, on a private server of the test's own.
class TestPrintedListsCups : public QObject {
    Q_OBJECT

    TestCupsServer m_cups;
    QTemporaryDir m_dir;

    std::unique_ptr<PrintedListsWiring> makeWiring()
    {
        auto wiring = std::make_unique<PrintedListsWiring>();
        PrintedListsWiring::Hooks &hooks = wiring->hooks();
        hooks.lines = [] {
            GoodsLine line;
            line.janCode = QStringLiteral("4901234567894");
            line.goodsName = QStringLiteral("緑茶");
            line.quantity = 2;
            line.unitPrice = 600;
            line.linePrice = 1200;
            return GoodsLines { line };
        };
        hooks.shopName = [] { return QStringLiteral("本店"); };
        hooks.paperSize = [] { return 1; };
        return wiring;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.error()));
        // Before the first printer call of this process: the CUPS library keeps the server it found.
        qputenv("CUPS_SERVER", m_cups.server().toUtf8());
        // "Kestrel.prn" names the queue.
        CurrentPrinter().setPrinterName(m_cups.queueName());
        QCOMPARE(CurrentPrinterName(), m_cups.queueName());
    }

    void goodsListGoesToTheQueue()
    {
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::Printed);
        QVERIFY(m_cups.waitForJobs(1));
        const QList<TestCupsServer::Job> jobs = m_cups.jobs();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs.first().document.startsWith("%PDF"));
        QVERIFY2(
            jobs.first().options.split(QLatin1Char(' ')).contains(QStringLiteral("media=Custom.58x297mm")),
            qPrintable(jobs.first().options));
        const QString pdf = m_dir.filePath(QStringLiteral("job.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jobs.first().document);
        file.close();
        const QString text = ReadPdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("販売商品リスト")));
        QVERIFY(text.contains(QStringLiteral("JAN 4901234567894")));
        QCOMPARE(qRound(ReadPdfFacts(pdf).pageSizePt.width()), 164);
        QVERIFY(answers.shown().isEmpty());
        // The stored printer set-up is left as it was.
        QCOMPARE(CurrentPrinter().pageLayout().pageSize().id(), QPageSize::A4);
    }

    // "PDF ファイルに出力" is a choice of its own beside a real queue: kept in the set-up, it sends
    // the lists to PDF files and none to the queue; the queue's set-up brings printing back.
    void pdfChoiceBesideAQueue()
    {
        const QByteArray queue = PrinterSetupToBytes(CurrentPrinter());
        QVERIFY(!CurrentPrinterIsPdf());
        QCOMPARE(CurrentPrinterCaption(), m_cups.queueName());
        CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
        const QByteArray pdf = PrinterSetupToBytes(CurrentPrinter());
        QVERIFY(pdf.contains("\"output\": \"pdf\""));

        QVERIFY(PrinterSetupFromBytes(queue, CurrentPrinter()));
        QCOMPARE(CurrentPrinterName(), m_cups.queueName());
        QVERIFY(PrinterSetupFromBytes(pdf, CurrentPrinter()));
        QVERIFY(CurrentPrinterIsPdf());
        QCOMPARE(CurrentPrinterName(), QString());
        QCOMPARE(CurrentPrinterCaption(), QStringLiteral("PDF ファイルに出力"));

        const int before = int(m_cups.jobs().size());
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        wiring->hooks().pdfFolder = [this] { return m_dir.path(); };
        wiring->hooks().sendNo = [] { return QStringLiteral("20240510090000001"); };
        TakeOpenedFiles();
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::WrittenPdf);
        const QString path = m_dir.filePath(QStringLiteral("20240510090000001_販売商品リスト.pdf"));
        QCOMPARE(TakeOpenedFiles(), QList<QUrl> { QUrl::fromLocalFile(path) });
        QVERIFY(ReadPdfText(path).contains(QStringLiteral("JAN 4901234567894")));
        QCOMPARE(int(m_cups.jobs().size()), before);
        QVERIFY(answers.shown().isEmpty());

        QVERIFY(PrinterSetupFromBytes(queue, CurrentPrinter()));
        QVERIFY(!CurrentPrinterIsPdf());
    }

    // With the server gone the print is not made anywhere else, and the clerk is told.
    void serverStoppedWarns()
    {
        const int before = int(m_cups.jobs().size());
        m_cups.stop();
        ScriptedMessageAnswers answers;
        auto wiring = makeWiring();
        QCOMPARE(wiring->printGoodsList(), PrintedListsWiring::Outcome::Failed);
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().contains(m_cups.queueName()));
        QCOMPARE(int(m_cups.jobs().size()), before);
    }
};

KESTREL_TEST(TestPrintedListsCups)
#include "TestPrintedListsCups.moc"

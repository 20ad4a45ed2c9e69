/*
 * Runs SendResultExports from the proposed file name to the finished CSV or PDF, with its hooks
 * answering in place of the clerk. The hooks supply the database, the business name, the chosen
 * file, the printer and the way the preview is shown, so no dialog waits for input. The CSV
 * arrives through the csvFinished signal, while the report is complete when showReport returns.
 * The PDFs are then read back for page size and metadata. Each test starts with one stored record
 * of two goods lines.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/PdfReader.h"
#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "shared/ReportPreview.h"
#include "shared/ScriptedMessageAnswers.h"
#include "transmission/SendResultExports.h"
#include "transmission/SendResultQuery.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SendResultSamples;

class TestSendResultExports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;

    QList<QSqlRecord> listed()
    {
        return SendResultQuery::search(m_db->connection(), { kDay, kDay, {}, false, {} }, kNow).rows;
    }
    // An exporter bound to the test database; a test then adds the hooks for its own dialogs. The
    // lambdas hold this, so the exporter must not outlive the test object.
    std::unique_ptr<SendResultExports> makeExports()
    {
        auto exports = std::make_unique<SendResultExports>();
        SendResultExports::Hooks &hooks = exports->hooks();
        // Hands out name, user and password, not a connection: a Qt SQL connection may be used
        // only in the thread that created it, and the CSV is written on another one.
        hooks.target = [this] {
            return ConnectionTarget { m_db->databaseName(), m_db->user(), m_db->password() };
        };
        hooks.viewerDatabase = [this] { return m_db->connection(); };
        // Comes back as the PDF's Creator, which verifyMetadata looks for.
        hooks.businessName = [] { return QStringLiteral("株式会社ケストレル"); };
        return exports;
    }
    // The PDF's title, creator, and author and subject in its XMP metadata.
    static void verifyMetadata(const QString &path)
    {
        const QString info = ReadPdfInfo(path);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Kestrel 購入記録表"))),
            qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+株式会社ケストレル"))),
            qPrintable(info));
        // With true as second argument the helper returns the XMP packet, where author and subject
        // are looked for; the plain call above gives title and creator.
        const QString xmp = ReadPdfInfo(path, true);
        QVERIFY2(xmp.contains(QStringLiteral("Clockmere")), qPrintable(xmp));
        QVERIFY(xmp.contains(QStringLiteral("PDF export")));
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        // The line break in the note gives the CSV its fourth CR LF and takes the two-line note
        // through the report as well.
        QVERIFY(store(
            *m_db, 1, "20240510090000001", { { "NOTE", "一行目\n二行目" } }, { { "カメラ" }, { "扇子" } }));
    }

    // The save dialogs start in a folder that is there: the desktop, else the documents, else home.
    void saveDialogStart_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("folder");
        QTest::newRow("desktop there") << true << true << "Desktop";
        QTest::newRow("no desktop") << false << true << "Documents";
        QTest::newRow("neither") << false << false << "";
    }
    void saveDialogStart()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, documents);
        QFETCH(QString, folder);
        // A home of its own, so that Desktop and Documents exist only where the row creates them.
        FreshHome home;
        if (desktop)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
        if (documents)
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        // In the last row the folder is empty and the path ends in a slash; cleanPath removes it
        // on both sides before comparing.
        const QString expected = QDir::cleanPath(home.path() + u'/' + folder);
        QCOMPARE(QDir::cleanPath(SendResultExports::startFolder()), expected);

        // First and last day are the same, so the name carries one date; the week checked at the
        // end of this test carries both, joined by a hyphen.
        const QString name = SendResultExports::csvFileName(kDay, kDay);
        QCOMPARE(name, QStringLiteral("送信結果_20240510.csv"));
        const auto dialog = SendResultExports::makeSaveDialog(
            nullptr, SendResultExports::FileKind::Csv, SendResultExports::startFolder(), name);
        // show returns at once, where exec would wait for a user.
        dialog->show();
        QCOMPARE(QDir::cleanPath(dialog->directory().absolutePath()), expected);
        // What Enter would save: the proposed name in that folder, never a folder's name.
        QCOMPARE(dialog->selectedFiles(), QStringList { expected + u'/' + name });
        // A name typed without an extension is completed with .csv.
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("csv"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(),
            (QStringList { QStringLiteral("CSV（カンマテキスト）ファイル (*.csv)"),
                QStringLiteral("すべてのファイル (*.*)") }));
        // Qt asks before replacing an existing file unless this option is set.
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->close();
        QCOMPARE(SendResultExports::csvFileName(kDay.addDays(-7), kDay),
            QStringLiteral("送信結果_20240503-20240510.csv"));
    }

    // The CSV is written on a thread of the pool; its line breaks are CR LF throughout.
    void csvInTheBackground()
    {
        auto exports = makeExports();
        const QString path = m_dir.filePath(QStringLiteral("list.csv"));
        QString offeredFolder;
        QString offeredName;
        exports->hooks().saveFileName = [&](QWidget *, SendResultExports::FileKind kind,
                                            const QString &folder, const QString &fileName) {
            // On failure QCOMPARE leaves with a plain return, which does not compile in a lambda
            // that returns QString. The inner void lambda gives it a function it may leave; the
            // hook itself goes on.
            [&] { QCOMPARE(kind, SendResultExports::FileKind::Csv); }();
            offeredFolder = folder;
            offeredName = fileName;
            return path;
        };
        // The spy must exist before startCsv, or a quick write could send its signal unseen.
        QSignalSpy finished(exports.get(), &SendResultExports::csvFinished);
        QVERIFY(exports->startCsv(listed(), kDay, kDay, nullptr));
        // wait returns true only for a signal that arrives while it waits; the size covers one
        // that came earlier.
        QVERIFY(finished.wait(20000) || finished.size() == 1);
        const auto outcome = finished.first().first().value<SendResultCsv::Outcome>();
        QVERIFY2(outcome.written, qPrintable(outcome.error));
        QCOMPARE(outcome.lines, 2);
        QCOMPARE(offeredFolder, SendResultExports::startFolder());
        QCOMPARE(offeredName, QStringLiteral("送信結果_20240510.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // If all LFs, all CRs and all CR LF pairs are equally many, neither character stands
        // alone.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QCOMPARE(bytes.count("\r\n"), 4); // titles, two goods lines, the note's own break
    }

    // An empty file name stands for a cancelled dialog: startCsv returns false and nothing is left
    // running.
    void csvCancelledWritesNothing()
    {
        auto exports = makeExports();
        exports->hooks().saveFileName = [](QWidget *, SendResultExports::FileKind, const QString &,
                                            const QString &) { return QString(); };
        QVERIFY(!exports->startCsv(listed(), kDay, kDay, nullptr));
        QVERIFY(!exports->csvRunning());
    }

    // The clerk's paths out of "印刷プレビュー": "PDF出力", and printing with the print dialog set to
    // a PDF file; both PDFs carry the title, creator, author and subject.
    void reportPdfFromThePreview_data()
    {
        QTest::addColumn<bool>("viaPrintDialog");
        QTest::newRow("PDF出力") << false;
        QTest::newRow("print to a PDF file") << true;
    }
    void reportPdfFromThePreview()
    {
        QFETCH(bool, viaPrintDialog);
        ScriptedMessageAnswers answers;
        auto exports = makeExports();
        const QString path
            = m_dir.filePath(viaPrintDialog ? QStringLiteral("printed.pdf") : QStringLiteral("saved.pdf"));
        // Without this, a file from an earlier run could satisfy the exists check below.
        QFile::remove(path);
        QString offeredName;
        // Called for the "PDF出力" button; on the print path the file name comes from the printer
        // set up in choosePrinter.
        exports->hooks().saveFileName
            = [&](QWidget *, SendResultExports::FileKind, const QString &, const QString &fileName) {
                  offeredName = fileName;
                  return path;
              };
        exports->hooks().choosePrinter = [&path](QPrinter &printer, QWidget *) {
            // What the print dialog leaves when "PDF ファイルに出力" is chosen.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        bool shown = false;
        // Replaces the modal run of the preview: it shows the dialog, presses one button and
        // returns. The dialog is touched only in here. A failing check leaves only this lambda,
        // but QtTest still records the failure.
        exports->hooks().showPreview = [&](ReportPreviewDialog &dialog) {
            shown = true;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Retries while the preview lays out its pages, and clicks only when the single page
            // is there.
            QTRY_COMPARE(dialog.previewWidget()->pageCount(), 1);
            QVERIFY(dialog.pdfButton()->isVisible());
            QTest::mouseClick(viaPrintDialog ? dialog.printButton() : dialog.pdfButton(), Qt::LeftButton);
            // Either button closes the preview once its work is done.
            QVERIFY(!dialog.isVisible());
        };
        exports->showReport(listed(), kDay, kDay, nullptr);
        QVERIFY(shown);
        QVERIFY(QFile::exists(path));
        verifyMetadata(path);
        // 297 mm is 841.9 pt, which rounds to 842: the width of A4 in landscape.
        QCOMPARE(qRound(ReadPdfFacts(path).pageSizePt.width()), 842);
        if (!viaPrintDialog)
            QCOMPARE(offeredName, QStringLiteral("購入記録表_20240510.pdf"));
        // Neither path may bring up a message box.
        QVERIFY(answers.shown().isEmpty());
    }
};

KESTREL_TEST(TestSendResultExports)
#include "TestSendResultExports.moc"

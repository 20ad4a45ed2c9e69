/*
 * Writes a printer's page set-up to bytes or to a file and reads it back, then feeds the reader
 * missing, damaged and out-of-range input. The file functions work on the one shared
 * CurrentPrinter, while the byte functions take the printer to read from or fill, so tests that
 * need no file use printers of their own. Input that is refused must leave the printer as it was,
 * and a damaged file must survive the next save under another name.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/PrinterSetup.h"
#include "shared/DamagedFiles.h"

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

class TestPrinterSetup : public QObject {
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrel.prn"));
        // A reference to the shared printer that SavePrinterSetup and LoadPrinterSetup use, so
        // changes made here are what gets saved.
        QPrinter &printer = CurrentPrinter();
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
            QMarginsF(5, 6, 7, 8), QPageLayout::Millimeter));
        SavePrinterSetup(path);
        // Differs from the saved layout in size, orientation and margins, so a load that changed
        // nothing could not pass.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QVERIFY(LoadPrinterSetup(path));
        const QPageLayout layout = printer.pageLayout();
        QCOMPARE(layout.pageSize().id(), QPageSize::A5);
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        // Rounded, since margins may come back a fraction off after unit conversion.
        QCOMPARE(qRound(margins.left()), 5);
        QCOMPARE(qRound(margins.bottom()), 8);
    }

    void receiptPaper()
    {
        QPrinter printer(QPrinter::HighResolution);
        // A roll size without a standard name, so the width and height themselves have to survive.
        printer.setPageLayout(QPageLayout(QPageSize(QSizeF(80, 200), QPageSize::Millimeter),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPrinter other(QPrinter::HighResolution);
        QVERIFY(PrinterSetupFromBytes(PrinterSetupToBytes(printer), other));
        const QSizeF size = other.pageLayout().pageSize().size(QPageSize::Millimeter);
        QCOMPARE(qRound(size.width()), 80);
        QCOMPARE(qRound(size.height()), 200);
    }

    void missingFileIsNoFile()
    {
        QTemporaryDir dir;
        QVERIFY(!LoadPrinterSetup(dir.filePath(QStringLiteral("Kestrel.prn"))));
    }

    // A file that is there but not readable counts as no file, is noted damaged and is kept
    // beside the next one written.
    void damagedFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        // QByteArrayLiteral takes its length from the literal and so keeps the NUL and what
        // follows it; a QByteArray built from a plain pointer would end there.
        QTest::newRow("NUL byte") << QByteArrayLiteral("Kestrel printer setup 1\n{\"printer\":\0}");
        QTest::newRow("cut JSON") << QByteArray("Kestrel printer setup 1\n{\"printer\":\"a\",");
        QTest::newRow("other format") << QByteArray("\xff\xfe binary");
    }
    void damagedFileIsKept()
    {
        QFETCH(QByteArray, content);
        // The list of damaged files outlives a test, so earlier entries are dropped first.
        ForgetDamagedFiles();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kestrel.prn"));
        {
            // The inner block closes the file, which writes it out before the load reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(!LoadPrinterSetup(path));
        QCOMPARE(TakeDamagedFileNotices(), QStringList { path });
        // Saving moves the damaged file aside to ".damaged" and then writes a good one, which the
        // last load proves.
        SavePrinterSetup(path);
        QFile kept(path + QStringLiteral(".damaged"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QVERIFY(LoadPrinterSetup(path));
    }

    void badValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no object") << QByteArray("[1,2]");
        // This row and those after it spoil one value each in an otherwise complete set-up, so the
        // refusal can be put down to that value.
        QTest::newRow("zero width") << QByteArray(
            "{\"printer\":\"\",\"pageWidthMm\":0,\"pageHeightMm\":297,"
            "\"orientation\":\"portrait\",\"marginsMm\":[0,0,0,0],\"duplex\":0}");
        QTest::newRow("three margins")
            << QByteArray("{\"printer\":\"\",\"pageWidthMm\":210,\"pageHeightMm\":297,"
                          "\"orientation\":\"portrait\",\"marginsMm\":[0,0,0],\"duplex\":0}");
        QTest::newRow("negative margin")
            << QByteArray("{\"printer\":\"\",\"pageWidthMm\":210,\"pageHeightMm\":297,"
                          "\"orientation\":\"portrait\",\"marginsMm\":[0,-1,0,0],\"duplex\":0}");
        QTest::newRow("duplex out of range")
            << QByteArray("{\"printer\":\"\",\"pageWidthMm\":210,\"pageHeightMm\":297,"
                          "\"orientation\":\"portrait\",\"marginsMm\":[0,0,0,0],\"duplex\":9}");
    }
    void badValuesAreRefused()
    {
        QFETCH(QByteArray, json);
        QPrinter printer(QPrinter::HighResolution);
        const QPageLayout before = printer.pageLayout();
        QVERIFY(!PrinterSetupFromBytes(QByteArray("Kestrel printer setup 1\n") + json, printer));
        // The layout is compared as a whole: a refused set-up may not be applied in part.
        QVERIFY(printer.pageLayout().isEquivalentTo(before));
    }
};

KESTREL_TEST(TestPrinterSetup)
#include "TestPrinterSetup.moc"

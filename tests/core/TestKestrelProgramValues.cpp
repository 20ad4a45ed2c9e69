/*
 * Checks small values the program shows or computes: the window caption, the version, the page
 * control size for a screen's DPI and the Japanese locale. Each data-driven test takes its rows
 * from the slot of the same name ending in _data, which Qt Test runs first.
 */
#include "testsupport/TestRegistry.h"

#include "core/KestrelProgramValues.h"

#include <QTest>

class TestKestrelProgramValues : public QObject {
    Q_OBJECT

private slots:
    void caption_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("caption");
        QTest::newRow("version") << "2.0.1"
                                 << "Kestrel  build:2.0.1";
        // An empty version gives dashes and one blank before "build"; a given version has two
        // blanks there.
        QTest::newRow("none") << ""
                              << "Kestrel build:-.-.-.-";
    }
    void caption()
    {
        QFETCH(QString, version);
        QFETCH(QString, caption);
        QCOMPARE(MainWindowCaption(version), caption);
    }

    void programVersionIsTheProjectVersion()
    {
        QCOMPARE(ProgramVersion(), QStringLiteral(KESTREL_VERSION));
        QVERIFY(!ProgramVersion().isEmpty());
    }

    void pageControlForDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96") << 96 << QSize(1000 - 32, 700 - 131);
        // 131 x 1.5 = 196.5 goes to the even neighbour.
        QTest::newRow("144") << 144 << QSize(1000 - 48, 700 - 196);
        // The margins 32 and 131 grow by dpi / 96: at 120 that is 1.25, so 40 and 163.75, rounded
        // to 164.
        QTest::newRow("120") << 120 << QSize(1000 - 40, 700 - 164);
    }
    void pageControlForDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        QCOMPARE(PageControlSizeForDpi(QSize(1000, 700), dpi), size);
    }

    void japaneseFormats()
    {
        QCOMPARE(JaFormatSettings().language(), QLocale::Japanese);
        QCOMPARE(JaFormatSettings().territory(), QLocale::Japan);
    }
};

KESTREL_TEST(TestKestrelProgramValues)
#include "TestKestrelProgramValues.moc"

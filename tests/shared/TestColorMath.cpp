/*
 * Checks the shared colour arithmetic: picking black or white text for a background, measuring
 * contrast, converting to and from hue, saturation and lightness, and packing a colour into a
 * TColor number. The table-driven tests take their rows from the slot of the same name ending in
 * _data, which Qt Test runs first. The tests share no state, so their order does not matter.
 */
#include "testsupport/TestRegistry.h"

#include "shared/ColorMath.h"

#include <QTest>

class TestColorMath : public QObject {
    Q_OBJECT

private slots:
    void readableTextOnMarks_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("failed field pink") << QColor(0xF9, 0xD7, 0xDE) << QColor(Qt::black);
        QTest::newRow("notice yellow") << QColor(0xFF, 0xF7, 0x9D) << QColor(Qt::black);
        QTest::newRow("dark field") << QColor(0x1e, 0x1e, 0x1e) << QColor(Qt::white);
        QTest::newRow("navy") << QColor(0x00, 0x00, 0x80) << QColor(Qt::white);
    }
    void readableTextOnMarks()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QCOMPARE(ReadableTextColor(background), text);
        // 4.5 is the WCAG minimum contrast for normal text. A new row must reach it as well as get
        // the right choice of black or white.
        QVERIFY(ContrastRatio(background, text) >= 4.5);
    }

    void contrastRatioBounds()
    {
        // The WCAG ratio adds 0.05 to both luminances: (1 + 0.05) / (0 + 0.05) = 21. Swapping the
        // arguments must not give 1/21.
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(Qt::white, Qt::black), 21.0);
        QCOMPARE(ContrastRatio(QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)), 1.0);
    }

    void toHsl_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("lightness");
        QTest::newRow("red") << QColor(255, 0, 0) << 0.0 << 1.0 << 0.5;
        QTest::newRow("green") << QColor(0, 255, 0) << 1.0 / 3 << 1.0 << 0.5;
        QTest::newRow("blue") << QColor(0, 0, 255) << 2.0 / 3 << 1.0 << 0.5;
        // Red is the maximum, so the hue is (0 - 128/255) / 6, about -0.084, and adding 1 brings
        // it to about 0.916.
        QTest::newRow("magenta wraps below 0") << QColor(255, 0, 128) << 1 - (128.0 / 255) / 6 << 1.0 << 0.5;
        QTest::newRow("black") << QColor(0, 0, 0) << 0.0 << 0.0 << 0.0;
        QTest::newRow("white") << QColor(255, 255, 255) << 0.0 << 0.0 << 1.0;
        QTest::newRow("grey") << QColor(128, 128, 128) << 0.0 << 0.0 << 128.0 / 255;
        QTest::newRow("light: saturation from 2 - max - min")
            << QColor(255, 128, 128) << 0.0 << (127.0 / 255) / (2 - 1 - 128.0 / 255) << (255.0 + 128) / 510;
        QTest::newRow("red and green tie goes to red") << QColor(255, 255, 0) << 1.0 / 6 << 1.0 << 0.5;
    }
    void toHsl()
    {
        QFETCH(QColor, color);
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, lightness);
        // The start values lie outside the valid range, so an output that ColorToHSL leaves
        // unwritten fails the comparison.
        double h = -1, s = -1, l = -1;
        ColorToHSL(color, h, s, l);
        QVERIFY(qAbs(h - hue) < 1e-12);
        QVERIFY(qAbs(s - saturation) < 1e-12);
        QVERIFY(qAbs(l - lightness) < 1e-12);
        // The hue range is half open: red is 0, not 1.
        QVERIFY(h >= 0 && h < 1);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::newRow("red") << QColor(255, 0, 0);
        QTest::newRow("blue") << QColor(0, 0, 255);
        QTest::newRow("grey") << QColor(77, 77, 77);
        QTest::newRow("focus blue $FFDFC5") << TColorToColor(16768965);
        QTest::newRow("pink $DED7F9") << TColorToColor(14604281);
        QTest::newRow("active line $D8F8E0") << TColorToColor(14219488);
        QTest::newRow("splash green") << TColorToColor(1417589);
        QTest::newRow("dark olive") << QColor(40, 60, 10);
    }
    void roundTrip()
    {
        QFETCH(QColor, color);
        double h, s, l;
        ColorToHSL(color, h, s, l);
        QCOMPARE(HSLToColor(h, s, l), color);
    }

    void everyColourOnAGridRoundTrips()
    {
        // 18 x 16 x 20 = 5760 colours. Red and green reach 255, blue stops at 247.
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 17)
                for (int b = 0; b < 256; b += 13) {
                    double h, s, l;
                    ColorToHSL(QColor(r, g, b), h, s, l);
                    QCOMPARE(HSLToColor(h, s, l), QColor(r, g, b));
                }
    }

    void halvesRoundToEven()
    {
        // 0.5 * 255 = 127.5 rounds to 128, (1 - 1/510) * 255 = 254.5 rounds to 254.
        QCOMPARE(HSLToColor(0, 0, 0.5), QColor(128, 128, 128));
        QCOMPARE(HSLToColor(0.3, 0, 254.5 / 255), QColor(254, 254, 254));
        // Rounding halves up would give 3 here. With saturation 0 the hue has no influence, which
        // is why the rows above may pass different hues.
        QCOMPARE(HSLToColor(0, 0, 2.5 / 255), QColor(2, 2, 2));
    }

    void tcolorValue()
    {
        // A TColor keeps red in the lowest byte: 0xFFDFC5 is blue FF, green DF, red C5.
        QCOMPARE(ColorToTColor(QColor(0xC5, 0xDF, 0xFF)), 16768965);
        QCOMPARE(TColorToColor(1417589), QColor(0x75, 0xA1, 0x15));
    }
};

KESTREL_TEST(TestColorMath)
#include "TestColorMath.moc"

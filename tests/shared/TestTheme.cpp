/*
 * Checks how the desktop's colour preference is turned into dark or light, and what applying a
 * theme does to the application. Style and palette belong to the whole QApplication, so what one
 * slot applies is still there in the next; each slot that reads them therefore applies its own
 * theme first.
 */
#include "testsupport/TestRegistry.h"

#include "shared/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QTest>

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void colorScheme_data()
    {
        QTest::addColumn<int>("scheme"); // -1: no portal answer
        QTest::addColumn<bool>("dark");
        QTest::newRow("no portal") << -1 << false;
        QTest::newRow("no preference") << 0 << false;
        QTest::newRow("prefers dark") << 1 << true;
        QTest::newRow("prefers light") << 2 << false;
        QTest::newRow("unknown value") << 7 << false;
    }
    void colorScheme()
    {
        QFETCH(int, scheme);
        QFETCH(bool, dark);
        const std::optional<unsigned> value
            = scheme < 0 ? std::nullopt : std::optional<unsigned>(unsigned(scheme));
        QCOMPARE(IsDarkColorScheme(value), dark);
    }

    void withoutADesktopFallsBackToLight()
    {
        // Has to come before the query: with no socket at this path there is no session bus to
        // ask, and the answer must be light.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        QVERIFY(!IsSystemDarkMode());
        QVERIFY(ApplyThemeForSystemMode(kDarkStyleWin11, kLightStyle));
        QCOMPARE(CurrentThemeName(), kLightStyle);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 128);
    }

    void darkAndUnknownStyles()
    {
        QVERIFY(ApplyThemeMode(true, kDarkStyleWin10, kLightStyle));
        QCOMPARE(CurrentThemeName(), kDarkStyleWin10);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

        // A style we do not have leaves the current one in place.
        QVERIFY(!ApplyThemeMode(false, kDarkStyleWin10, QStringLiteral("Carbon")));
        // Name and palette are both checked, so a refused light style may not leave a half-changed
        // look. Lightness runs from 0 to 255.
        QCOMPARE(CurrentThemeName(), kDarkStyleWin10);
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 128);
    }
};

KESTREL_TEST(TestTheme)
#include "TestTheme.moc"

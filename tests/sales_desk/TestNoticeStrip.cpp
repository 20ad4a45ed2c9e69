/*
 * Checks the widths and the order that NoticeStrip keeps for its panels, through plain calls with
 * no window. Panels are first added by name and take no room; show() and hide() then decide which
 * of them count. totalWidth() sums the visible panels, while stripWidth() also counts the gaps
 * between them.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/NoticeStrip.h"

#include <QTest>

class TestNoticeStrip : public QObject {
    Q_OBJECT

private slots:
    void panelWidth()
    {
        // Both cases come to the sum of the arguments plus 8: 120 + 50 + 8 = 178 and 120 + 0 + 8 =
        // 128.
        QCOMPARE(NoticeStrip::panelWidth(120, 50), 178);
        QCOMPARE(NoticeStrip::panelWidth(120, 0), 128);
    }

    void appearingAndVanishing()
    {
        NoticeStrip strip;
        for (const char *name : { "A", "B", "C" })
            strip.addPanel(QString::fromLatin1(name));
        QVERIFY(!strip.stripVisible());
        QCOMPARE(strip.totalWidth(), 0);

        strip.show(QStringLiteral("B"), 100);
        QVERIFY(strip.stripVisible());
        QCOMPARE(strip.totalWidth(), 100);
        strip.show(QStringLiteral("C"), 60);
        QCOMPARE(strip.totalWidth(), 160);
        // The panel shown last stands at the left end.
        QCOMPARE(strip.panels().at(0).name, QStringLiteral("C"));
        QCOMPARE(strip.panels().at(1).name, QStringLiteral("B"));

        strip.hide(QStringLiteral("B"));
        QCOMPARE(strip.totalWidth(), 60);
        strip.hide(QStringLiteral("C"));
        QVERIFY(!strip.stripVisible());
        QCOMPARE(strip.totalWidth(), 0);

        // Showing again moves it back to the front with its new width.
        strip.show(QStringLiteral("B"), 90);
        strip.show(QStringLiteral("A"), 10);
        // B is already visible, so its 90 is replaced, not added to: 95 + 10 = 105, and there are
        // still three panels.
        strip.show(QStringLiteral("B"), 95);
        QCOMPARE(strip.panels().at(0).name, QStringLiteral("B"));
        QCOMPARE(strip.totalWidth(), 105);
        QCOMPARE(strip.panels().size(), 3);
    }

    void gapsBetweenVisiblePanels()
    {
        NoticeStrip strip;
        for (const char *name : { "A", "B", "C" })
            strip.addPanel(QString::fromLatin1(name));
        QCOMPARE(strip.stripWidth(), 0);
        strip.show(QStringLiteral("A"), 100);
        QCOMPARE(strip.stripWidth(), 100); // one panel: no gap
        strip.show(QStringLiteral("B"), 60);
        strip.show(QStringLiteral("C"), 40);
        // Three visible panels have two gaps; hiding the middle one leaves 100 + 40 and one gap.
        QCOMPARE(strip.stripWidth(), 200 + 2 * NoticeStrip::kGap);
        strip.hide(QStringLiteral("B"));
        QCOMPARE(strip.stripWidth(), 140 + NoticeStrip::kGap);
    }
};

KESTREL_TEST(TestNoticeStrip)
#include "TestNoticeStrip.moc"

/*
 * Checks the scroll arithmetic of the goods lines without any widget: a GoodsLineStack is built
 * from line positions and a box height, moved, and its tops, scroll position and maximum are
 * compared. Scrolling shifts the tops into negative values, so the scroll position is the first
 * top with its sign changed. When the lines do not fit, the end position leaves 5 pixels free
 * under the last visible line; when they fit, the range is 0.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/GoodsLineStack.h"

#include <QTest>

using Line = GoodsLineStack::Line;

namespace {

// n lines of `height`, stacked from 0; the last one hidden when asked.
QList<Line> stacked(int n, int height, bool lastHidden = false)
{
    QList<Line> lines;
    // With n = 5 and height 100 the tops are 0, 100, 200, 300 and 400.
    for (int i = 0; i < n; ++i)
        lines << Line { i * height, height, !(lastHidden && i == n - 1) };
    return lines;
}

} // namespace

class TestGoodsLineStack : public QObject {
    Q_OBJECT

private slots:
    void lineHeight_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("liquor");
        QTest::addColumn<int>("height");
        QTest::newRow("96 liquor") << 96 << true << 149;
        QTest::newRow("96 plain") << 96 << false << 102;
        QTest::newRow("144 liquor") << 144 << true << 223;
        QTest::newRow("144 plain") << 144 << false << 153;
        // The height at 96 dpi is scaled and the fraction dropped: 149 × 120 / 96 = 186.25 gives
        // 186, and 102 × 120 / 96 = 127.5 gives 127.
        QTest::newRow("120 liquor truncated") << 120 << true << 186;
        QTest::newRow("120 plain") << 120 << false << 127;
    }
    void lineHeight()
    {
        QFETCH(int, dpi);
        QFETCH(bool, liquor);
        QFETCH(int, height);
        QCOMPARE(GoodsLineStack::lineHeight(dpi, liquor), height);
    }

    void bottomLeavesMargin()
    {
        GoodsLineStack stack(stacked(5, 100), 320);
        stack.bottom();
        // 320 less the margin of 5 is 315; five lines take 500, so the first top is 315 − 500 =
        // −185.
        QCOMPARE(stack.lines().last().top + 100, 315);
        QCOMPARE(stack.lines().first().top, -185);
        QCOMPARE(stack.scrollMaximum(), 500 - 320 + 5);
        QCOMPARE(stack.scrollPosition(), 185);
    }

    void bottomWhenAllFit()
    {
        GoodsLineStack stack(stacked(2, 100), 320);
        stack.bottom();
        QCOMPARE(stack.lines().first().top, 0);
        QCOMPARE(stack.scrollMaximum(), 0);
        QCOMPARE(stack.scrollPosition(), 0);
    }

    // Lines scrolled to the end of a low box, then the box grows (the window is maximised).
    void grownBoxKeepsLinesInView_data()
    {
        QTest::addColumn<int>("grownTo");
        QTest::addColumn<int>("firstTop");
        QTest::newRow("all fit now") << 800 << 0;
        // Works out at −55: the lines follow the lower edge down, leaving no gap beyond the
        // margin.
        QTest::newRow("still scrolled, end at the bottom") << 450 << 450 - 500 - 5;
        QTest::newRow("as before") << 320 << -185;
    }

    void grownBoxKeepsLinesInView()
    {
        QFETCH(int, grownTo);
        QFETCH(int, firstTop);
        GoodsLineStack low(stacked(5, 100), 320);
        low.bottom();
        GoodsLineStack grown(low.lines(), grownTo);
        // Moves by nothing; the call only pulls the old positions into the range of the new box.
        grown.arrange(0);
        QCOMPARE(grown.lines().first().top, firstTop);
        QCOMPARE(grown.lines().at(1).top, firstTop + 100);
        QCOMPARE(grown.scrollPosition(), -firstTop);
    }

    void wheelTowardTopStopsAtZero()
    {
        GoodsLineStack stack(stacked(5, 100), 320);
        stack.bottom();
        // 20 steps of 20 pixels make 400, well past the 185 available, so the limit is reached.
        for (int i = 0; i < 20; ++i)
            stack.arrange(GoodsLineStack::kWheelStep);
        QCOMPARE(stack.lines().first().top, 0);
        QCOMPARE(stack.scrollPosition(), 0);
        stack.arrange(-GoodsLineStack::kWheelStep);
        QCOMPARE(stack.lines().first().top, -20);
        QCOMPARE(stack.scrollPosition(), 20);
    }

    void wheelTowardEndEndsAtBottom()
    {
        GoodsLineStack stack(stacked(5, 100), 320);
        for (int i = 0; i < 50; ++i)
            stack.arrange(-GoodsLineStack::kWheelStep);
        QCOMPARE(stack.lines().last().top + 100, 315);
        QCOMPARE(stack.scrollPosition(), stack.scrollMaximum());
    }

    void hiddenEntryLineIgnored()
    {
        // The 51st line of a modification is hidden: neither the range nor "BOTTOM" counts it.
        GoodsLineStack stack(stacked(4, 100, true), 250);
        stack.bottom();
        // Three visible lines count, giving 55; with the hidden one it would be 155.
        QCOMPARE(stack.scrollMaximum(), 300 - 250 + 5);
        QCOMPARE(stack.lines().at(2).top + 100, 245);
        for (int i = 0; i < 10; ++i)
            stack.arrange(-GoodsLineStack::kWheelStep);
        QCOMPARE(stack.lines().at(2).top + 100, 245);
    }

    void scrollBar()
    {
        GoodsLineStack stack(stacked(5, 100), 320);
        stack.scrollTo(120);
        QCOMPARE(stack.lines().first().top, -120);
        QCOMPARE(stack.lines().at(1).top, -20);
        QCOMPARE(stack.scrollPosition(), 120);
        stack.top();
        QCOMPARE(stack.lines().first().top, 0);
        QCOMPARE(stack.scrollPosition(), 0);
    }

    void empty()
    {
        // There is no line to take a top from, so the calls must cope with an empty list and leave
        // both values at 0.
        GoodsLineStack stack({}, 320);
        stack.bottom();
        stack.arrange(20);
        stack.arrange(-20);
        stack.scrollTo(10);
        QCOMPARE(stack.scrollMaximum(), 0);
        QCOMPARE(stack.scrollPosition(), 0);
    }
};

KESTREL_TEST(TestGoodsLineStack)
#include "TestGoodsLineStack.moc"

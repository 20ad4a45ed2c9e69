#pragma once

#include <QList>

// The scrolling arithmetic of the goods tab, without a window: the lines sit at their tops inside
// a box of the client height, and a separate scroll bar mirrors how far the first line is above
// the box. V is the height of the visible lines, A of all lines, C the client height.
class GoodsLineStack {
public:
    struct Line {
        int top = 0;
        int height = 0;
        bool visible = true;
    };

    static constexpr int kMargin = 5; // left free below the last line at "BOTTOM"
    static constexpr int kWheelStep = 20;

    // 149 pixels at 96 DPI with the liquor part shown, 102 without, scaled and truncated.
    static int lineHeight(int dpi, bool liquorShown);

    GoodsLineStack(QList<Line> lines, int clientHeight);

    // Moves the lines by delta (positive: toward the top of the stack) and refreshes the range;
    // 0 only refreshes it. The first line never comes below the box's top edge.
    void arrange(int delta);
    // "BOTTOM": the stack ends kMargin above the box's bottom edge when it does not fit.
    void bottom();
    // "TOP": the stack starts at the box's top edge.
    void top();
    // The scroll bar moved to `position`.
    void scrollTo(int position);
    // The lines stacked from the first one's top, each below the one before.
    void restack();

    const QList<Line> &lines() const { return m_lines; }
    int scrollMaximum() const { return m_maximum; }
    int scrollPosition() const { return m_position; }
    int visibleHeight() const;
    int allHeight() const;

private:
    void stackFrom(int top);

    QList<Line> m_lines;
    int m_clientHeight = 0;
    int m_maximum = 0;
    int m_position = 0;
};

/*
 * Computes where stacked lines sit in a box of given height and what the scroll bar beside it
 * should show. The caller hands over tops, heights and visibility, asks for one move, then reads
 * back the lines, the range and the position. The moves to an end or to a scroll position restack
 * the lines where needed and finish in arrange(0), which corrects the stack and derives the range.
 */
#include "sales_desk/GoodsLineStack.h"

int GoodsLineStack::lineHeight(int dpi, bool liquorShown)
{
    // At 120 DPI with the liquor part, 120 * 149 / 96 = 186.25 gives 186.
    return int(qint64(dpi) * (liquorShown ? 149 : 102) / 96);
}

GoodsLineStack::GoodsLineStack(QList<Line> lines, int clientHeight)
    : m_lines(std::move(lines))
    , m_clientHeight(clientHeight)
{
}

int GoodsLineStack::visibleHeight() const
{
    int sum = 0;
    for (const Line &line : m_lines)
        if (line.visible)
            sum += line.height;
    return sum;
}

int GoodsLineStack::allHeight() const
{
    int sum = 0;
    for (const Line &line : m_lines)
        sum += line.height;
    return sum;
}

void GoodsLineStack::stackFrom(int top)
{
    for (Line &line : m_lines) {
        line.top = top;
        top += line.height;
    }
}

void GoodsLineStack::restack()
{
    stackFrom(0);
}

void GoodsLineStack::arrange(int delta)
{
    const int v = visibleHeight();
    const int c = m_clientHeight;
    // A box grown taller (the window maximised after the lines were scrolled) keeps no line above
    // its top while there is room below the last one.
    if (delta == 0 && !m_lines.isEmpty()) {
        if (v <= c && m_lines.first().top < 0)
            stackFrom(0);
        else if (v > c && m_lines.first().top + v < c - kMargin)
            stackFrom(c - v - kMargin);
    }
    if (v - c > 0) {
        // Four visible lines of 102 in a box of 300 give 408 - 300 + 5 = 113, exactly how far
        // bottom() puts the first line above the edge.
        m_maximum = v - c + kMargin;
    } else {
        m_maximum = 0;
        m_position = 0;
    }
    if (delta > 0 && !m_lines.isEmpty()) {
        // With the first line at -15, a delta of 20 is cut to 15, so it lands on 0.
        if (m_lines.first().top + delta > 0)
            delta = -m_lines.first().top;
        for (Line &line : m_lines)
            if (line.visible)
                line.top += delta;
    }
    if (delta < 0 && c < v && !m_lines.isEmpty()) {
        // A hidden last line shows nothing, so the end of the stack is judged by the line before
        // it.
        const Line &last = (!m_lines.last().visible && m_lines.size() >= 2) ? m_lines.at(m_lines.size() - 2)
                                                                            : m_lines.last();
        if (last.top + delta + last.height > c) {
            for (Line &line : m_lines)
                line.top += delta;
        } else {
            // bottom() calls back with delta 0, which skips this branch, so the recursion stops
            // there.
            bottom();
            return;
        }
    }
    if (!m_lines.isEmpty()) {
        if (c < v)
            m_maximum = v - c + kMargin;
        m_position = m_lines.first().top < 0 ? -m_lines.first().top : 0;
    }
}

void GoodsLineStack::bottom()
{
    const int v = visibleHeight();
    if (!m_lines.isEmpty() && m_clientHeight < v)
        stackFrom(m_clientHeight - v - kMargin);
    arrange(0);
}

void GoodsLineStack::top()
{
    stackFrom(0);
    arrange(0);
}

void GoodsLineStack::scrollTo(int position)
{
    if (!m_lines.isEmpty() && m_clientHeight < allHeight())
        stackFrom(-position);
    arrange(0);
}

/*
 * Keeps an ordered list of named panels, first entry leftmost, and works out the strip's
 * visibility and widths from it. Panels are found by name, and hiding one only clears its flag, so
 * its place stays. Nothing is drawn here; callers read the results.
 */
#include "sales_desk/NoticeStrip.h"

void NoticeStrip::addPanel(const QString &name)
{
    if (indexOf(name) < 0)
        m_panels.append(Panel { name, false, 0 });
}

int NoticeStrip::indexOf(const QString &name) const
{
    for (int i = 0; i < m_panels.size(); ++i)
        if (m_panels.at(i).name == name)
            return i;
    return -1;
}

void NoticeStrip::show(const QString &name, int width)
{
    const int i = indexOf(name);
    Panel panel = i >= 0 ? m_panels.takeAt(i) : Panel { name, false, 0 };
    panel.visible = true;
    panel.width = width;
    m_panels.prepend(panel);
}

void NoticeStrip::hide(const QString &name)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_panels[i].visible = false;
}

void NoticeStrip::update(const QString &name, bool visible, int width)
{
    const int i = indexOf(name);
    if (i < 0)
        return;
    m_panels[i].visible = visible;
    m_panels[i].width = width;
}

bool NoticeStrip::stripVisible() const
{
    for (const Panel &panel : m_panels)
        if (panel.visible)
            return true;
    return false;
}

int NoticeStrip::totalWidth() const
{
    int sum = 0;
    for (const Panel &panel : m_panels)
        if (panel.visible)
            sum += panel.width;
    return sum;
}

int NoticeStrip::stripWidth() const
{
    int visible = 0;
    for (const Panel &panel : m_panels)
        visible += panel.visible ? 1 : 0;
    // Gaps stand only between neighbours: visible widths 100 and 50 give 150 + 4 = 154, a single
    // 100 stays 100. Without the zero case an empty strip would come out as -4.
    return visible == 0 ? 0 : totalWidth() + kGap * (visible - 1);
}

#pragma once

#include <QList>
#include <QString>

// The rules of the notice strip along the top of the main window: each notice panel is as wide as
// its label and button plus a margin, a panel that appears goes to the left end, and the strip is
// shown only while some panel is visible, as wide as the visible panels together.
class NoticeStrip {
public:
    struct Panel {
        QString name;
        bool visible = false;
        int width = 0;
    };

    static constexpr int kMargin = 8;
    // Between two visible panels, so that each notice reads on its own.
    static constexpr int kGap = 4;
    // Width of a panel; buttonWidth 0 for a panel without a button.
    static int panelWidth(int labelWidth, int buttonWidth) { return labelWidth + buttonWidth + kMargin; }

    // The panels from left to right.
    const QList<Panel> &panels() const { return m_panels; }
    void addPanel(const QString &name);

    // Makes the panel visible at the left end with the given width.
    void show(const QString &name, int width);
    void hide(const QString &name);
    // Takes visibility and width as the window has them (another part may have changed them).
    void update(const QString &name, bool visible, int width);

    bool stripVisible() const;
    // The visible panels' widths added up.
    int totalWidth() const;
    // What the visible panels take side by side, the gaps between them included.
    int stripWidth() const;

private:
    int indexOf(const QString &name) const;

    QList<Panel> m_panels;
};

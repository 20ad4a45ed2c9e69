#pragma once

#include <QColor>
#include <QPushButton>

// A push button painted by the program: own face, caption and hover colours, an optional flat frame,
// and captions of one or two lines ("\r\n" between them). A button whose Tag is 1 keeps its hover
// colour after the mouse leaves; the language buttons mark the chosen language that way.
class TColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QColor HoverColor READ HoverColor WRITE setHoverColor)
    Q_PROPERTY(bool Flat READ Flat WRITE setFlat)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)

public:
    explicit TColorButton(QWidget *parent = nullptr);
    explicit TColorButton(const QString &caption, QWidget *parent = nullptr);

    QColor BackColor() const { return m_backColor; }
    QColor ForeColor() const { return m_foreColor; }
    QColor HoverColor() const { return m_hoverColor; }
    bool Flat() const { return isFlat(); }
    int Tag() const { return m_tag; }

    // Each setter repaints only when the value changes.
    void setBackColor(const QColor &color);
    void setForeColor(const QColor &color);
    void setHoverColor(const QColor &color);
    void setTag(int tag) { m_tag = tag; }
    // Lines wider than the face break onto further lines (off by default).
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    // Top of the caption counted from the button's top edge, for a face of the given height.
    static int captionTop(int faceHeight, int lineHeight, int lineCount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList captionLines() const;

    QColor m_backBeforeHoverColor;
    QColor m_backColor;
    QColor m_foreColor;
    QColor m_hoverColor;
    int m_tag = 0;
    bool m_wordWrap = false;
};

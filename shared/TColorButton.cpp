#include "shared/TColorButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QRegularExpression>
#include <qdrawutil.h>

TColorButton::TColorButton(QWidget *parent)
    : TColorButton(QString(), parent)
{
}

TColorButton::TColorButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
    , m_backColor(palette().color(QPalette::Button))
    , m_foreColor(palette().color(QPalette::ButtonText))
    , m_hoverColor(palette().color(QPalette::Button))
{
    m_backBeforeHoverColor = m_backColor;
}

void TColorButton::setBackColor(const QColor &color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    update();
}

void TColorButton::setForeColor(const QColor &color)
{
    if (color == m_foreColor)
        return;
    m_foreColor = color;
    update();
}

void TColorButton::setHoverColor(const QColor &color)
{
    if (color == m_hoverColor)
        return;
    m_hoverColor = color;
    update();
}

namespace {

// The wrapped caption lines that fit `rows` lines of the face: empty lines give way first, then the
// last line that fits ends in "…", so a cut caption shows that it is cut.
QStringList fitCaptionLines(QStringList lines, int rows, int room, const QFontMetrics &metrics)
{
    if (lines.size() <= rows)
        return lines;
    lines.removeAll(QString());
    rows = qMax(rows, 1);
    if (lines.size() <= rows)
        return lines;
    const QString rest = lines.mid(rows - 1).join(QString());
    lines = lines.mid(0, rows - 1);
    lines << metrics.elidedText(rest, Qt::ElideRight, room);
    return lines;
}

} // namespace

int TColorButton::captionTop(int faceHeight, int lineHeight, int lineCount)
{
    if (lineCount > 1)
        return faceHeight / 2 - lineHeight;
    return faceHeight / 2 - lineHeight / 2;
}

void TColorButton::setWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    update();
}

QStringList TColorButton::captionLines() const
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n"));
    const QStringList lines = text().split(lineBreak);
    const int room = width() - 6;
    if (!m_wordWrap || room <= 0)
        return lines;
    // Japanese captions have no spaces to break at: a line breaks after its last character that fits.
    const QFontMetrics metrics = fontMetrics();
    QStringList wrapped;
    for (const QString &line : lines) {
        QString rest = line;
        while (rest.size() > 1 && metrics.horizontalAdvance(rest) > room) {
            qsizetype fits = 1;
            while (fits < rest.size() && metrics.horizontalAdvance(rest.left(fits + 1)) <= room)
                ++fits;
            wrapped.append(rest.left(fits));
            rest = rest.mid(fits);
        }
        wrapped.append(rest);
    }
    return wrapped;
}

QSize TColorButton::sizeHint() const
{
    const QStringList lines = captionLines();
    // A width its layout ignores is not measured: measuring shapes the caption, and a caption in
    // another script loads that script's face long before a hidden page shows it.
    int width = 0;
    if (sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
        for (const QString &line : lines)
            width = qMax(width, fontMetrics().horizontalAdvance(line));
    }
    return QSize(width + 16, fontMetrics().height() * int(lines.size()) + 10);
}

void TColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette pal = palette();
    QRect face = rect();

    if (isDown()) {
        painter.setPen(pal.color(QPalette::Dark));
        painter.setBrush(pal.color(QPalette::Button));
        painter.drawRect(face.adjusted(0, 0, -1, -1));
        face = face.adjusted(1, 1, -1, -1).translated(1, 1);
    } else if (isFlat()) {
        qDrawPlainRect(&painter, face, pal.color(isEnabled() ? QPalette::Dark : QPalette::Mid), 1);
        face = face.adjusted(1, 1, -1, -1);
    } else {
        qDrawWinButton(&painter, face, pal, false);
        face = face.adjusted(2, 2, -2, -2);
    }

    painter.fillRect(face, m_backColor);
    painter.setFont(font());

    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = metrics.height();
    QStringList lines = captionLines();
    if (m_wordWrap)
        lines = fitCaptionLines(lines, face.height() / lineHeight, face.width() - 4, metrics);
    const int lineCount = int(lines.size());

    if (!isEnabled()) {
        // The embossed look of a disabled caption: a light copy one pixel down-right, the shadow on top.
        const int top = face.top() + (face.height() - lineHeight * lineCount) / 2;
        for (const QColor &color : { pal.color(QPalette::Light), pal.color(QPalette::Dark) }) {
            const int shift = color == pal.color(QPalette::Light) ? 1 : 0;
            painter.setPen(color);
            for (int i = 0; i < lineCount; ++i) {
                const int left = face.left() + (face.width() - metrics.horizontalAdvance(lines.at(i))) / 2;
                painter.drawText(left + shift, top + i * lineHeight + metrics.ascent() + shift, lines.at(i));
            }
        }
        return;
    }

    painter.setPen(m_foreColor);
    // More than two lines (a wrapped caption) are centred as a block.
    const int top = lineCount > 2 ? face.top() + (face.height() - lineHeight * lineCount) / 2
                                  : captionTop(face.height(), lineHeight, lineCount);
    for (int i = 0; i < lineCount; ++i) {
        const int left = face.left() + (face.width() - metrics.horizontalAdvance(lines.at(i))) / 2;
        painter.drawText(left, top + i * lineHeight + metrics.ascent(), lines.at(i));
    }
}

void TColorButton::enterEvent(QEnterEvent *event)
{
    m_backBeforeHoverColor = m_backColor;
    setBackColor(m_hoverColor);
    QPushButton::enterEvent(event);
}

void TColorButton::leaveEvent(QEvent *event)
{
    setBackColor(m_tag == 1 ? m_hoverColor : m_backBeforeHoverColor);
    QPushButton::leaveEvent(event);
}

void TColorButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

#include "shared/FieldMarking.h"

#include "shared/ColorMath.h"

#include <QPalette>
#include <QWidget>

void MarkFieldColor(QWidget &field, const QColor &background)
{
    // A palette with only these roles set: the others resolve from the theme, also after a switch.
    QPalette palette;
    palette.setResolveMask(0);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    const QColor text = ReadableTextColor(background);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    // The hint of an empty field: dimmer than the text, still readable on the mark.
    palette.setColor(QPalette::PlaceholderText,
        text == QColor(Qt::black) ? QColor(0x5f, 0x5f, 0x5f) : QColor(0xc8, 0xc8, 0xc8));
    field.setPalette(palette);
}

void ClearFieldColor(QWidget &field)
{
    QPalette palette;
    palette.setResolveMask(0);
    field.setPalette(palette);
}

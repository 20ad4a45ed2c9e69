#pragma once

#include <QFont>

// The main window's own font at a pixel size: the window and its notice strip are drawn in it.
inline QFont MainFormFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

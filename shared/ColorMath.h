#pragma once

#include <QColor>

// Hue, saturation and lightness of a colour, each in 0..1 (hue below 1); a grey has hue and
// saturation 0.
void ColorToHSL(const QColor &color, double &hue, double &saturation, double &lightness);
// The colour of hue, saturation and lightness (each 0..1); channels round half to even.
QColor HSLToColor(double hue, double saturation, double lightness);

// A colour as the number the settings store it as: red + green * 256 + blue * 65536.
int ColorToTColor(const QColor &color);
QColor TColorToColor(int value);

// The contrast ratio of two colours by their relative luminance (1 for equal colours, 21 for black
// on white); text reads well from 4.5 on.
double ContrastRatio(const QColor &first, const QColor &second);
// Black or white, whichever contrasts more with the background: the text colour of a marked field.
QColor ReadableTextColor(const QColor &background);

/*
 * Converts colours between QColor, hue/saturation/lightness and a packed integer, and picks a text
 * colour by contrast. The functions share no state. Conversions back from HSL go through one
 * piecewise curve, evaluated at three hue offsets.
 */
#include "shared/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace {

// The clamp catches values that arithmetic pushes just outside 0..1. 0.5 gives 127.5 and so 128.
int channelByte(double value)
{
    // std::nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::clamp(static_cast<int>(std::nearbyint(value * 255.0)), 0, 255);
}

// One channel at hue position t: rising from p to q in the first sixth, q up to one half, falling
// back to p at two thirds. For pure red p is 0 and q is 1; red has t = 1/3 and gets q.
double channel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0 / 3.0 - t) * 6;
    return p;
}

} // namespace

void ColorToHSL(const QColor &color, double &hue, double &saturation, double &lightness)
{
    const QColor rgb = color.toRgb();
    const double r = rgb.red() / 255.0;
    const double g = rgb.green() / 255.0;
    const double b = rgb.blue() / 255.0;
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    lightness = (max + min) / 2;
    // Leaves before the divisions below, where d would be 0.
    if (max == min) {
        hue = 0;
        saturation = 0;
        return;
    }
    const double d = max - min;
    saturation = lightness < 0.5 ? d / (max + min) : d / (2 - max - min);
    if (max == r)
        hue = (g - b) / d;
    else if (max == g)
        hue = (b - r) / d + 2;
    else
        hue = (r - g) / d + 4;
    // Sixths of the circle become 0..1. Magenta gives (0 - 1) / 1 = -1, then -1/6, and wraps to
    // 5/6.
    hue /= 6;
    if (hue < 0)
        hue += 1;
}

QColor HSLToColor(double hue, double saturation, double lightness)
{
    if (saturation == 0) {
        const int grey = channelByte(lightness);
        return QColor(grey, grey, grey);
    }
    // q is the highest channel and p the lowest; their mean is the lightness. Lightness 0.75 at
    // full saturation gives q = 1, p = 0.5.
    const double q
        = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    return QColor(channelByte(channel(p, q, hue + 1.0 / 3.0)), channelByte(channel(p, q, hue)),
        channelByte(channel(p, q, hue - 1.0 / 3.0)));
}

int ColorToTColor(const QColor &color)
{
    // Alpha is dropped, so a round trip returns an opaque colour.
    const QColor rgb = color.toRgb();
    return rgb.red() + rgb.green() * 256 + rgb.blue() * 65536;
}

QColor TColorToColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

double relativeLuminance(const QColor &color)
{
    const auto linear
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 terms keep the divisor above zero for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableTextColor(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // A tie goes to black.
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

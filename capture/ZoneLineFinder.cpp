#include "capture/ZoneLineFinder.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

struct Row {
    int top = 0;
    int bottom = 0; // inclusive
    int left = 0;
    int right = 0; // inclusive; the widest run of strokes in the row
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

QImage toGrey(const QImage &image)
{
    return image.format() == QImage::Format_Grayscale8 ? image
                                                       : image.convertToFormat(QImage::Format_Grayscale8);
}

// The picture turned by `degrees` (clockwise as shown) about its centre (bilinear), corners filled with its
// mean grey.
QImage turned(const QImage &grey, double degrees)
{
    const int w = grey.width();
    const int h = grey.height();
    qint64 sum = 0;
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            sum += row[x];
    }
    const uchar fill = uchar(sum / std::max<qint64>(1, qint64(w) * h));
    QImage out(w, h, QImage::Format_Grayscale8);
    const double c = std::cos(qDegreesToRadians(degrees));
    const double s = std::sin(qDegreesToRadians(degrees));
    const double cx = (w - 1) / 2.0;
    const double cy = (h - 1) / 2.0;
    for (int y = 0; y < h; ++y) {
        uchar *target = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // The source of an output pixel: the output turned back.
            const double dx = x - cx;
            const double dy = y - cy;
            const double sx = cx + c * dx + s * dy;
            const double sy = cy - s * dx + c * dy;
            const int x0 = int(std::floor(sx));
            const int y0 = int(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h) {
                target[x] = fill;
                continue;
            }
            const double fx = sx - x0;
            const double fy = sy - y0;
            const uchar *r0 = grey.constScanLine(y0) + x0;
            const uchar *r1 = grey.constScanLine(y0 + 1) + x0;
            const double top = r0[0] + (r0[1] - r0[0]) * fx;
            const double bottom = r1[0] + (r1[1] - r1[0]) * fx;
            target[x] = uchar(std::lround(top + (bottom - top) * fy));
        }
    }
    return out;
}

// Rows of text: runs of rows crossing many strokes (a page's edge is one long dark run, never many),
// each with its widest run of strokes across.
std::vector<Row> textRows(const QByteArray &mask, int w, int h)
{
    std::vector<int> profile(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const char *row = mask.constData() + qsizetype(y) * w;
        int strokes = 0;
        for (int x = 1; x < w; ++x)
            strokes += row[x] && !row[x - 1];
        profile[size_t(y)] = strokes;
    }
    // A typical row of text, not the peak: a page's edge broken up by noise can cross more.
    std::vector<int> crossing;
    for (int count : profile)
        if (count > 0)
            crossing.push_back(count);
    if (crossing.empty())
        return {};
    std::sort(crossing.begin(), crossing.end());
    const int typical = crossing[crossing.size() * 85 / 100];
    const int threshold = std::max(6, typical * 35 / 100);
    std::vector<Row> rows;
    for (int y = 0; y < h;) {
        if (profile[size_t(y)] < threshold) {
            ++y;
            continue;
        }
        Row row;
        row.top = y;
        while (y < h && profile[size_t(y)] >= threshold)
            ++y;
        row.bottom = y - 1;
        if (row.height() >= 4)
            rows.push_back(row);
    }
    for (Row &row : rows) {
        std::vector<bool> inked(size_t(w), false);
        for (int y = row.top; y <= row.bottom; ++y) {
            const char *line = mask.constData() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                if (line[x])
                    inked[size_t(x)] = true;
        }
        // Strokes closer than two character heights belong to one run.
        const int gap = 2 * row.height();
        int bestInk = 0;
        for (int x = 0; x < w;) {
            if (!inked[size_t(x)]) {
                ++x;
                continue;
            }
            const int left = x;
            int right = x;
            int ink = 0;
            while (x < w && x - right <= gap) {
                if (inked[size_t(x)]) {
                    right = x;
                    ++ink;
                }
                ++x;
            }
            if (ink > bestInk) {
                bestInk = ink;
                row.left = left;
                row.right = right;
            }
        }
    }
    return rows;
}

// The zone's two lines among the text rows: neighbours of like height, both long, the longest pair.
std::optional<std::pair<Row, Row>> zoneRows(const std::vector<Row> &rows)
{
    std::optional<std::pair<Row, Row>> best;
    int bestWidth = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const Row &a = rows[i];
        const Row &b = rows[i + 1];
        const int high = std::max(a.height(), b.height());
        const int low = std::min(a.height(), b.height());
        if (high > 2 * low || b.top - a.bottom > 3 * high)
            continue;
        // 44 characters are some thirty character heights long.
        if (a.width() < 18 * low || b.width() < 18 * low)
            continue;
        if (a.width() + b.width() > bestWidth) {
            bestWidth = a.width() + b.width();
            best = std::make_pair(a, b);
        }
    }
    return best;
}

// A line's picture: the rows around it, stretched from its darkest to its lightest grey (but for
// `clipPercent` of each) and scaled.
QImage linePicture(const QImage &grey, const QRect &area, int clipPercent = 1, int widthPercent = 100)
{
    QImage cut = grey.copy(area);
    std::array<int, 256> histogram {};
    for (int y = 0; y < cut.height(); ++y) {
        const uchar *row = cut.constScanLine(y);
        for (int x = 0; x < cut.width(); ++x)
            ++histogram[row[x]];
    }
    const qint64 total = qint64(cut.width()) * cut.height();
    int dark = 0;
    int light = 255;
    const qint64 clipped = total * clipPercent / 100;
    for (qint64 seen = 0; dark < 255 && (seen += histogram[size_t(dark)]) < clipped;)
        ++dark;
    for (qint64 seen = 0; light > 0 && (seen += histogram[size_t(light)]) < clipped;)
        --light;
    if (light - dark >= 16) {
        std::array<uchar, 256> map {};
        for (int v = 0; v < 256; ++v)
            map[size_t(v)] = uchar(std::clamp((v - dark) * 255 / (light - dark), 0, 255));
        for (int y = 0; y < cut.height(); ++y) {
            uchar *row = cut.scanLine(y);
            for (int x = 0; x < cut.width(); ++x)
                row[x] = map[row[x]];
        }
    }
    const QImage scaled = cut.scaledToHeight(ZoneLineFinder::kLineHeight, Qt::SmoothTransformation);
    if (widthPercent == 100)
        return scaled;
    return scaled.scaled(std::max(1, scaled.width() * widthPercent / 100), scaled.height(),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The page's side edges near the zone: scanning out from the middle along rows of bare paper (above the
// first line and between the lines), the first column from which on it is much darker than the paper
// just passed. Beyond lies the desk, whose edge the recogniser read as an I or an L at a line's end.
struct Sides {
    int left = -1; // the last column beyond the page on the left, -1 when none
    int right = 0; // the first beyond it on the right, the width when none
    int leftPaper = 0; // the paper's grey inside each side
    int rightPaper = 0;
};

Sides pageSides(const QImage &level, const Row &upper, const Row &lower)
{
    const int h = std::max(upper.height(), lower.height());
    std::vector<std::pair<int, int>> strips; // first and last row of each
    if (upper.top - 3 >= 0)
        strips.emplace_back(std::max(0, upper.top - h / 2), upper.top - 3);
    if (lower.top - 2 - (upper.bottom + 2) >= 2)
        strips.emplace_back(upper.bottom + 2, lower.top - 2);
    const int w = level.width();
    if (strips.empty())
        return { -1, w, 0, 0 };
    std::vector<int> column(size_t(w), 0); // mean grey of the strips' rows
    int rows = 0;
    for (const auto &[first, last] : strips)
        for (int y = first; y <= last; ++y, ++rows) {
            const uchar *row = level.constScanLine(y);
            for (int x = 0; x < w; ++x)
                column[size_t(x)] += row[x];
        }
    for (int &value : column)
        value /= rows;
    const int middle = (std::max(upper.left, lower.left) + std::min(upper.right, lower.right)) / 2;
    // The paper's grey nearby: the lightest of the columns just passed, as light falls off slowly.
    const auto side = [&](int step, int end, int &paper) {
        const int reach = 2 * h;
        std::vector<int> passed;
        for (int x = middle; x != end; x += step) {
            const int value = column[size_t(x)];
            if (passed.size() >= size_t(reach / 2)) {
                const qsizetype from = std::max<qsizetype>(0, qsizetype(passed.size()) - reach);
                paper = *std::max_element(passed.begin() + from, passed.end());
                // The desk goes on to the picture's side; a stroke of print in the strips does not.
                const auto dark = [&](int at) { return column[size_t(at)] * 100 < paper * 85; };
                bool beyond = dark(x);
                for (int k = 1; beyond && k <= h / 2 && x + k * step != end; ++k)
                    beyond = dark(x + k * step);
                if (beyond)
                    return x;
            }
            passed.push_back(value);
        }
        return end;
    };
    Sides sides;
    sides.left = side(-1, -1, sides.leftPaper);
    sides.right = side(1, w, sides.rightPaper);
    return sides;
}

} // namespace

QByteArray ZoneLineFinder::darkMask(const QImage &grey)
{
    const int w = grey.width();
    const int h = grey.height();
    QByteArray mask(qsizetype(w) * h, 0);
    if (w < 3 || h < 3)
        return mask;
    // Mean and spread over a square about twice a character's height, from integral pictures.
    const size_t stride = size_t(w + 1);
    std::vector<quint32> sums(stride * size_t(h + 1), 0);
    std::vector<quint64> squares(stride * size_t(h + 1), 0);
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        quint32 across = 0;
        quint64 acrossSquares = 0;
        for (int x = 0; x < w; ++x) {
            across += row[x];
            acrossSquares += quint64(row[x]) * row[x];
            sums[size_t(y + 1) * stride + size_t(x + 1)] = sums[size_t(y) * stride + size_t(x + 1)] + across;
            squares[size_t(y + 1) * stride + size_t(x + 1)]
                = squares[size_t(y) * stride + size_t(x + 1)] + acrossSquares;
        }
    }
    const auto box = [stride](const auto &table, int x0, int y0, int x1, int y1) {
        return table[size_t(y1) * stride + size_t(x1)] - table[size_t(y0) * stride + size_t(x1)]
            - table[size_t(y1) * stride + size_t(x0)] + table[size_t(y0) * stride + size_t(x0)];
    };
    const int r = std::max(6, w / 40);
    QByteArray dark(qsizetype(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - r);
        const int y1 = std::min(h, y + r + 1);
        const uchar *row = grey.constScanLine(y);
        char *out = dark.data() + qsizetype(y) * w;
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - r);
            const int x1 = std::min(w, x + r + 1);
            const double area = double((x1 - x0) * (y1 - y0));
            const double mean = box(sums, x0, y0, x1, y1) / area;
            const double spread = std::sqrt(std::max(0.0, box(squares, x0, y0, x1, y1) / area - mean * mean));
            // Sauvola's threshold: ink stands out of its neighbourhood's spread, sensor noise does not.
            const double threshold = mean * (1 + 0.3 * (spread / 128 - 1));
            out[x] = (row[x] < threshold && mean - row[x] > 14) ? 1 : 0;
        }
    }
    // Strokes, not specks: a dark pixel with at least two dark neighbours.
    for (int y = 1; y + 1 < h; ++y) {
        const char *above = dark.constData() + qsizetype(y - 1) * w;
        const char *here = dark.constData() + qsizetype(y) * w;
        const char *below = dark.constData() + qsizetype(y + 1) * w;
        char *out = mask.data() + qsizetype(y) * w;
        for (int x = 1; x + 1 < w; ++x)
            if (here[x])
                out[x] = (above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x + 1] + below[x - 1]
                             + below[x] + below[x + 1])
                    >= 2;
        // Runs longer than a few characters are edges and shadows, not strokes.
        const int longest = std::max(12, w / 24);
        for (int x = 0; x < w;) {
            if (!out[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && out[x])
                ++x;
            if (x - start > longest)
                std::fill(out + start, out + x, 0);
        }
    }
    return mask;
}

double ZoneLineFinder::tilt(const QByteArray &mask, int width, int height)
{
    // The starts of strokes along each row: many along a line of text, few along an edge or a pattern.
    std::vector<std::pair<float, float>> points; // x from the centre, y
    for (int y = 0; y < height; ++y) {
        const char *row = mask.constData() + qsizetype(y) * width;
        for (int x = 1; x < width; ++x)
            if (row[x] && !row[x - 1])
                points.emplace_back(float(x - width / 2), float(y));
    }
    if (points.size() < 50)
        return 0;
    const int margin = int(std::ceil(width / 2.0 * std::tan(qDegreesToRadians(kMaxTilt)))) + 2;
    std::vector<int> bins(size_t(height + 2 * margin), 0);
    // Sharp rows of text give the largest sum of squared row counts.
    const auto score = [&](double degrees) {
        std::fill(bins.begin(), bins.end(), 0);
        const float t = float(std::tan(qDegreesToRadians(degrees)));
        for (const auto &[x, y] : points)
            ++bins[size_t(int(y - x * t) + margin)];
        double total = 0;
        for (int count : bins)
            total += double(count) * count;
        return total;
    };
    double best = 0;
    double bestScore = -1;
    for (double a = -kMaxTilt; a <= kMaxTilt + 1e-9; a += 0.5) {
        if (const double s = score(a); s > bestScore) {
            bestScore = s;
            best = a;
        }
    }
    const double coarse = best;
    for (double a = coarse - 0.4; a <= coarse + 0.4 + 1e-9; a += 0.1) {
        if (const double s = score(a); s > bestScore) {
            bestScore = s;
            best = a;
        }
    }
    return best;
}

ZoneLineFinder::Lines ZoneLineFinder::find(const QImage &band)
{
    Lines result;
    if (band.isNull() || band.width() < 40 || band.height() < 20)
        return result;
    const QImage grey = toGrey(band);
    result.tilt = tilt(darkMask(grey), grey.width(), grey.height());
    const QImage level = std::abs(result.tilt) < 0.05 ? grey : turned(grey, -result.tilt);
    const QByteArray mask = darkMask(level);
    const auto pair = zoneRows(textRows(mask, level.width(), level.height()));
    if (!pair)
        return result;
    const auto &[upper, lower] = *pair;
    const int h = std::max(upper.height(), lower.height());
    // What lies beyond the page's sides is blanked with the paper's grey beside it.
    const Sides sides = pageSides(level, upper, lower);
    QImage page = level;
    if (sides.left >= 0 || sides.right < page.width()) {
        for (int y = 0; y < page.height(); ++y) {
            uchar *row = page.scanLine(y);
            std::fill(row, row + sides.left + 1, uchar(sides.leftPaper));
            std::fill(row + sides.right, row + page.width(), uchar(sides.rightPaper));
        }
    }
    const int left = std::max(0, std::min(upper.left, lower.left) - h);
    const int right = std::min(level.width() - 1, std::max(upper.right, lower.right) + h);
    for (const Row &row : { upper, lower }) {
        const int middle = (row.top + row.bottom) / 2;
        const int top = std::max(0, middle - h * 3 / 4);
        const int bottom = std::min(level.height() - 1, middle + h * 3 / 4);
        result.areas.append(QRect(QPoint(left, top), QPoint(right, bottom)));
        result.lines.append(linePicture(page, result.areas.last()));
    }
    result.page = page;
    result.textHeight = h;
    return result;
}

QImage ZoneLineFinder::recut(const Lines &found, int index, const Cut &cut)
{
    if (index < 0 || index >= found.areas.size() || found.page.isNull())
        return {};
    const QRect &area = found.areas.at(index);
    const int h = found.textHeight;
    const int top = std::clamp(area.top() + cut.shift * h / 8 - cut.grow * h / 8, 0, found.page.height() - 1);
    const int bottom
        = std::clamp(area.bottom() + cut.shift * h / 8 + cut.grow * h / 8, top, found.page.height() - 1);
    return linePicture(found.page, QRect(QPoint(area.left(), top), QPoint(area.right(), bottom)),
        cut.clipPercent, cut.widthPercent);
}

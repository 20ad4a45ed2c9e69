// Training lines for the zone's recognition model (scripts/make-mrz-model runs it): random valid zones
// photographed as a webcam shows them, their two lines found and cut out exactly as the camera window
// does, each written as a PNG with its text (.gt.txt) and a one-line box file for Tesseract.
#include "bench/ZonePhotos.h"
#include "capture/FrameReaders.h"
#include "capture/ZoneLineFinder.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// A zone of the kinds the model misread most: names rich in I and Z (an I before the fillers), document
// numbers mixing U and 0 (the check digit weighs both alike), short names followed by long filler runs.
QString hardZone(QRandomGenerator &random)
{
    const auto pick
        = [&](const char *chars) { return QLatin1Char(chars[random.bounded(int(qstrlen(chars)))]); };
    const auto namePart = [&] {
        QString part;
        const int length = 2 + random.bounded(random.bounded(3) == 0 ? 12 : 5);
        while (part.size() < length)
            part += pick(random.bounded(2) == 0 ? "IIZZLJTY" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        if (random.bounded(2) == 0)
            part[part.size() - 1] = QLatin1Char('I');
        return part;
    };
    const int parts = 1 + random.bounded(3);
    const QString surname = namePart();
    QStringList given;
    for (int i = 1; i < parts; ++i)
        given.append(namePart());
    QString number;
    const int numberLength = 5 + random.bounded(5);
    while (number.size() < numberLength)
        number += pick(random.bounded(2) == 0 ? "U0U0OQD" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const char *const states[] = { "UTO", "D<<", "JPN", "USA", "GBR", "FRA", "KOR", "CHN" };
    const QString state = QString::fromLatin1(states[random.bounded(int(std::size(states)))]);
    const auto date = [&](int from) {
        return QStringLiteral("%1%2%3")
            .arg(from + random.bounded(30), 2, 10, QLatin1Char('0'))
            .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
            .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
    };
    QString personal;
    const int personalLength = random.bounded(4) == 0 ? 4 + random.bounded(10) : 0;
    while (personal.size() < personalLength)
        personal += pick("U0IZ1234567890ABCDEFGHJKLMNPRSTVWXY");
    const QChar sex = QLatin1Char("MF<"[random.bounded(3)]);
    return ZonePhotos::composeZone(
        state, surname, given.join(QLatin1Char('<')), number, state, date(40), sex, date(27), personal);
}

// The line as a slightly different cut would give it: the cut's middle moved by `shift` and its height
// scaled by `scale` (both of the text row's height), the width following. The shipped model reads the
// finder's own cut best but must not fall apart when the finder places a line a few pixels off.
QImage recut(const QImage &picture, double shift, double scale)
{
    const QImage line = picture.convertToFormat(QImage::Format_Grayscale8);
    const int h = line.height();
    const double row = h / 1.5; // the finder cuts one and a half text rows
    const int width = std::max(1, int(std::lround(line.width() / scale)));
    QImage out(width, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const double sy = std::clamp(h / 2.0 + shift * row + (y + 0.5 - h / 2.0) * scale - 0.5, 0.0, h - 1.0);
        const int y0 = int(sy);
        const int y1 = std::min(h - 1, y0 + 1);
        const double fy = sy - y0;
        const uchar *a = line.constScanLine(y0);
        const uchar *b = line.constScanLine(y1);
        uchar *to = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double sx = std::clamp((x + 0.5) * scale - 0.5, 0.0, line.width() - 1.0);
            const int x0 = int(sx);
            const int x1 = std::min(line.width() - 1, x0 + 1);
            const double fx = sx - x0;
            const double top = a[x0] * (1 - fx) + a[x1] * fx;
            const double bottom = b[x0] * (1 - fx) + b[x1] * fx;
            to[x] = uchar(std::lround(top * (1 - fy) + bottom * fy));
        }
    }
    return out;
}

bool writeLine(const QString &name, const QImage &line, const QString &text)
{
    line.save(name + QStringLiteral(".png"));
    QFile gt(name + QStringLiteral(".gt.txt"));
    QFile box(name + QStringLiteral(".box"));
    if (!gt.open(QIODevice::WriteOnly) || !box.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return false;
    }
    gt.write(text.toLatin1() + '\n');
    QTextStream(&box) << "WordStr 0 0 " << line.width() << ' ' << line.height() << " 0 #" << text << '\n'
                      << "\t " << line.width() << ' ' << line.height() << ' ' << line.width() + 1 << ' '
                      << line.height() + 1 << " 0\n";
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the font database
    const QStringList args = app.arguments();
    const auto value = [&](const char *name, const QString &fallback) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QString out = value("--out", QStringLiteral("zone-lines"));
    const int count = value("--count", QStringLiteral("100")).toInt();
    const quint32 seed = value("--seed", QStringLiteral("49")).toUInt();
    const bool frames = args.contains(QStringLiteral("--frames")); // also the whole pictures, to look at
    // One zone in `hardEvery` of the misread kinds; 0: none.
    const int hardEvery = value("--hard-every", QStringLiteral("0")).toInt();
    // Besides each line as the finder cuts it, this many copies as slightly different cuts give it.
    const int recuts = value("--recuts", QStringLiteral("0")).toInt();
    QDir().mkpath(out);

    QRandomGenerator random(seed);
    const QSize sizes[] = { { 640, 480 }, { 1280, 720 }, { 800, 600 }, { 960, 540 } };
    int written = 0;
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        const QString zone = hardEvery > 0 && i % hardEvery == hardEvery - 1 ? hardZone(random)
                                                                             : ZonePhotos::randomZone(random);
        const QSize size = sizes[random.bounded(int(std::size(sizes)))];
        // A little more than the camera window is asked to take, so that its range is well inside.
        const ZonePhotos::Scene scene = ZonePhotos::randomScene(random, zone, size, 3.5);
        const QImage frame = ZonePhotos::photo(scene, random.generate());
        const ZoneLineFinder::Lines lines = ZoneLineFinder::find(FrameReaders::zoneBandImage(frame));
        const QString base = QStringLiteral("%1/zone%2").arg(out).arg(i, 5, 10, QLatin1Char('0'));
        if (frames)
            frame.save(base + QStringLiteral("-frame.jpg"), "JPEG", 90);
        if (lines.lines.size() != 2) {
            ++missed;
            continue;
        }
        for (int l = 0; l < 2; ++l) {
            const QString name = base + QStringLiteral("-%1").arg(l);
            const QString text = zone.mid(44 * l, 44);
            const QImage &line = lines.lines.at(l);
            if (!writeLine(name, line, text))
                return 1;
            ++written;
            for (int r = 0; r < recuts; ++r) {
                const double shift = (random.generateDouble() - 0.5) * 0.3;
                const double scale = 0.85 + random.generateDouble() * 0.3;
                if (!writeLine(name + QStringLiteral("-r%1").arg(r), recut(line, shift, scale), text))
                    return 1;
                ++written;
            }
        }
    }
    std::printf("%d lines written, %d pictures without two lines found\n", written, missed);
    return 0;
}

#pragma once

#include <QImage>
#include <QList>

// Finds the passport zone's two lines in the band of a frame, for a recogniser that reads one line at a
// time: the dark strokes found against their surroundings, the tilt that lines their rows up best, the
// band turned level, and the pair of long neighbouring text rows cut out, each scaled to one height.
class ZoneLineFinder {
public:
    static constexpr int kLineHeight = 48; // of each line picture given to the recogniser
    static constexpr double kMaxTilt = 4.5; // degrees either way

    struct Lines {
        QList<QImage> lines; // two grey pictures, top line first; empty when no zone was found
        double tilt = 0; // degrees the band was turned back
    };

    // `band` is the band of a frame (any format); the pictures are grey.
    static Lines find(const QImage &band);

    // The dark strokes of a grey picture: 1 where a pixel is clearly darker than its neighbourhood.
    static QByteArray darkMask(const QImage &grey);
    // The tilt in degrees (clockwise positive, as shown) that lines up the rows of dark pixels best.
    static double tilt(const QByteArray &mask, int width, int height);
};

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
        // What the lines were cut from, for other cuts of them: the band levelled with what lies beyond
        // the page blanked, each line's area in it, and the height of its text.
        QImage page;
        QList<QRect> areas;
        int textHeight = 0;
    };

    // Another cut of a line than the one find() gives, for another reading where the first was unsure:
    // the recogniser reads a line cut a little differently otherwise, right or wrong.
    struct Cut {
        int shift = 0; // eighths of the text's height the cut moves down (up when negative)
        int grow = 0; // eighths of the text's height added above and below (taken off when negative)
        int widthPercent = 100; // of the line picture's width, the height staying
        int clipPercent = 1; // of the darkest and of the lightest pixels the grey stretch leaves out
    };

    // `band` is the band of a frame (any format); the pictures are grey.
    static Lines find(const QImage &band);
    // Line `index` of what find() gave, cut as `cut` says; Cut() gives the line as find() cut it. Null
    // when there is no such line.
    static QImage recut(const Lines &found, int index, const Cut &cut);

    // The dark strokes of a grey picture: 1 where a pixel is clearly darker than its neighbourhood.
    static QByteArray darkMask(const QImage &grey);
    // The tilt in degrees (clockwise positive, as shown) that lines up the rows of dark pixels best.
    static double tilt(const QByteArray &mask, int width, int height);
};

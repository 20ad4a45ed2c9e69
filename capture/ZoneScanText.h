#pragma once

#include <QString>

// Turns what the text recogniser read in the zone's band into the text the zone reader gets.
//
// The packaged English model reads the zone's font well but not perfectly, so the lines are first shaped
// by what the zone's format fixes: the last two lines of 30 or more characters, each cut or filled with
// "<" to 44; look-alikes swapped where only digits (dates, check digits) or only letters (document code,
// nation codes) may stand; everything after the end of the names in line 1 made fillers. The check
// digits then decide whether it reads. Without two such lines the text is taken as it is.
class ZoneScanText {
public:
    static constexpr int kLineLength = 44;
    static constexpr int kZoneLength = 88;
    static constexpr int kMinimumLine = 30;

    // Shaped, then trimmed, CR and LF removed, at most the first 88 characters.
    static QString fromRecognised(const QString &recognised);
    // The two lines shaped and joined by LF; empty when the text has no two lines long enough.
    static QString shapeLines(const QString &recognised);
    // Trimmed, every CR and LF removed, the first 88 characters.
    static QString cut(const QString &text);
};

#pragma once

#include <QList>
#include <QString>

// Turns what the text recogniser read in the zone's band into the text the zone reader gets.
//
// No recogniser reads the zone's font perfectly, so the lines are first shaped by what the zone's format
// fixes: the last two lines of 30 or more characters, each cut or filled with "<" to 44; look-alikes
// swapped where only digits (dates, check digits) or only letters (document code, nation codes) may
// stand; everything after the end of the names in line 1 made fillers. The check digits then decide
// whether it reads. Without two such lines the text is taken as it is. A character the recogniser was
// unsure of stays kDoubtful through all of it.
class ZoneScanText {
public:
    static constexpr int kLineLength = 44;
    static constexpr int kZoneLength = 88;
    static constexpr int kMinimumLine = 30;

    // Shaped, then trimmed, CR and LF removed, at most the first 88 characters.
    static QString fromRecognised(const QString &recognised);
    // The two lines shaped and joined by LF; empty when the text has no two lines long enough.
    static QString shapeLines(const QString &recognised);
    // Line 2 of 44 characters with the look-alikes swapped by field; any other as it is.
    static QString shapeSecondLine(QString line);
    // Trimmed, every CR and LF removed, the first 88 characters.
    static QString cut(const QString &text);

    // The character the recogniser gives for one it is unsure of: no zone holds it, so a frame with one
    // never passes, and the clerk sees where in the memo.
    static constexpr char kDoubtful = '?';
    // How sure (0 to 100, Tesseract's symbol confidence) the recogniser must be of a character that no
    // check digit would catch when misread: letters and digits of the names, nation codes, sex and the
    // document and personal numbers (whose check digits weigh U and 0, G and Q, or S and 8 alike). On
    // the zone benchmark this left about 2 in 100 frames read right unsure, and half of the misread
    // frames that passed their check digits; the model is sure of most of its misreads all the same.
    static constexpr float kSure = 92;
    // One recognised line (0 or 1) with each character below kSure made kDoubtful, save those only digits
    // may be (the dates and check digits of line 2), where any misread fails its check. A line of other
    // than 44 characters has lost or gained one somewhere, so its first is made kDoubtful: its fillers
    // counted wrong as often as a letter of the name went amiss.
    static QString markDoubtful(const QString &line, const QList<float> &confidences, int index);
    // Whether 0-based `position` of line `index` holds only digits under a check digit (line 2's dates
    // and check digits), where a misread fails its check.
    static bool underCheckDigit(int index, qsizetype position);
    // Whether markDoubtful leaves `position` of line `index` as read.
    static bool sureAt(const QList<float> &confidences, int index, qsizetype position);
};

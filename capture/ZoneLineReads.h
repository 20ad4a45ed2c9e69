#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <utility>

// What the recogniser made of one line of the zone, character by character.
struct LineRead {
    QString text;
    QList<float> confidences; // how sure it was of each character, 0 to 100
    // For each character, the others it weighed there, each with how likely (0 to 100); may be empty.
    QList<QList<std::pair<QChar, float>>> alternatives;
};

// Readings of one zone line, each of the line cut a little differently, made one; and line 2 mended
// where its check digits leave a single way to mend it. Line 1 is never mended that way: no check
// digit covers the name.
namespace ZoneLineReads {

// Nothing another reading could better: 44 characters, the recogniser sure of each that
// ZoneScanText::markDoubtful would mark, and on line 2 (`index` 1) every check digit right.
bool settled(const LineRead &read, int index);

// The reads of 44 characters that differ little from the surest voted character by character, each
// vote weighing its confidence. Where another read was fairly sure of another character, lined up by
// the fewest changes when it has another length or is shifted, the reads disagree and the character
// chosen is left unsure (confidence 0): the model is sure of some misreads in one cut of a line that
// another cut reads right. Every character voted for there and not chosen becomes an alternative.
// Without a read of 44 characters the first read as it is.
LineRead combined(const QList<LineRead> &reads);

// Line 2 (44 characters, look-alikes swapped by field) whose check digits fail: mended when exactly one
// way of taking alternatives passes every check digit, one character in the one failing field or one
// in each of two; the character taken gets its alternative's likelihood as confidence. Anything else
// is returned as it is.
LineRead mended(const LineRead &line);

} // namespace ZoneLineReads

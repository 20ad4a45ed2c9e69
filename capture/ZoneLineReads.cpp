#include "capture/ZoneLineReads.h"

#include "capture/ZoneAgreement.h"
#include "capture/ZoneScanText.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// How many characters a read may differ in from the surest to vote with it.
constexpr int kMostDiffering = 4;
// How sure a read must have been of a character to make another read there in the result unsure.
constexpr float kRival = 60;

float confidenceAt(const LineRead &read, qsizetype i)
{
    return i < read.confidences.size() ? read.confidences.at(i) : 0;
}

// The characters of `text` lined up with those of `reference` by the fewest insertions, deletions and
// changes: pairs of (position in reference, position in text).
QList<std::pair<qsizetype, qsizetype>> lineUp(const QString &text, const QString &reference)
{
    const qsizetype n = text.size();
    const qsizetype m = reference.size();
    std::vector<int> cost(size_t((n + 1) * (m + 1)));
    const auto at = [&](qsizetype i, qsizetype j) -> int & { return cost[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = 0; i <= n; ++i)
        at(i, 0) = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        at(0, j) = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j)
            at(i, j) = std::min({ at(i - 1, j) + 1, at(i, j - 1) + 1,
                at(i - 1, j - 1) + (text.at(i - 1) == reference.at(j - 1) ? 0 : 1) });
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = n, j = m; i > 0 && j > 0;) {
        if (at(i, j) == at(i - 1, j - 1) + (text.at(i - 1) == reference.at(j - 1) ? 0 : 1)) {
            pairs.prepend({ j - 1, i - 1 });
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j) + 1) {
            --i;
        } else {
            --j;
        }
    }
    return pairs;
}

// Reads of 44 voted character by character, each vote weighing its confidence; ties go to the first.
LineRead voted(const QList<const LineRead *> &reads)
{
    LineRead result;
    for (qsizetype i = 0; i < ZoneScanText::kLineLength; ++i) {
        QHash<QChar, float> votes;
        QHash<QChar, float> surest;
        QHash<QChar, float> weighed; // alternatives, each at its highest likelihood
        for (const LineRead *read : reads) {
            const QChar c = read->text.at(i);
            votes[c] += confidenceAt(*read, i);
            surest[c] = std::max(surest.value(c), confidenceAt(*read, i));
            if (i < read->alternatives.size())
                for (const auto &[other, likelihood] : read->alternatives.at(i))
                    weighed[other] = std::max(weighed.value(other), likelihood);
        }
        QChar winner = reads.first()->text.at(i);
        for (const LineRead *read : reads)
            if (votes.value(read->text.at(i)) > votes.value(winner))
                winner = read->text.at(i);
        float confidence = surest.value(winner);
        for (auto it = surest.cbegin(); it != surest.cend(); ++it) {
            if (it.key() == winner)
                continue;
            if (it.value() >= kRival)
                confidence = 0;
            weighed[it.key()] = std::max(weighed.value(it.key()), it.value());
        }
        QList<std::pair<QChar, float>> alternatives;
        for (auto it = weighed.cbegin(); it != weighed.cend(); ++it)
            if (it.key() != winner)
                alternatives.append(std::make_pair(it.key(), it.value()));
        std::sort(alternatives.begin(), alternatives.end(),
            [](const auto &a, const auto &b) { return a.second > b.second; });
        result.text += winner;
        result.confidences.append(confidence);
        result.alternatives.append(alternatives);
    }
    return result;
}

float alternativeAt(const LineRead &line, qsizetype at, QChar c)
{
    if (at >= line.alternatives.size())
        return 0;
    for (const auto &[other, likelihood] : line.alternatives.at(at))
        if (other == c)
            return likelihood;
    return 0;
}

} // namespace

namespace ZoneLineReads {

bool settled(const LineRead &read, int index)
{
    if (read.text.size() != ZoneScanText::kLineLength)
        return false;
    for (qsizetype i = 0; i < read.text.size(); ++i)
        if (!ZoneScanText::sureAt(read.confidences, index, i))
            return false;
    return index != 1 || ZoneAgreement::secondLinePasses(ZoneScanText::shapeSecondLine(read.text));
}

LineRead combined(const QList<LineRead> &reads)
{
    // The surest read of 44 and those that differ from it in a few characters only: a read that lost
    // one character and gained another is shifted in between, and its votes there would be noise.
    const LineRead *surest = nullptr;
    double surestMean = -1;
    for (const LineRead &read : reads) {
        if (read.text.size() != ZoneScanText::kLineLength)
            continue;
        double sum = 0;
        for (float confidence : read.confidences)
            sum += confidence;
        if (const double mean = sum / std::max<qsizetype>(1, read.confidences.size()); mean > surestMean) {
            surestMean = mean;
            surest = &read;
        }
    }
    if (!surest)
        return reads.isEmpty() ? LineRead() : reads.first();
    QList<const LineRead *> voting { surest };
    QList<const LineRead *> others;
    for (const LineRead &read : reads) {
        if (&read == surest)
            continue;
        int differing = 0;
        if (read.text.size() == ZoneScanText::kLineLength)
            for (qsizetype i = 0; i < read.text.size(); ++i)
                differing += read.text.at(i) != surest->text.at(i);
        if (read.text.size() == ZoneScanText::kLineLength && differing <= kMostDiffering)
            voting.append(&read);
        else
            others.append(&read);
    }
    LineRead result = voting.size() == 1 ? *surest : voted(voting);
    // The other reads still say where the reads disagree: a character one of them was fairly sure of
    // where it lines up with another in the result leaves that one unsure.
    for (const LineRead *read : others)
        for (const auto &[at, from] : lineUp(read->text, result.text))
            if (read->text.at(from) != result.text.at(at) && confidenceAt(*read, from) >= kRival
                && at < result.confidences.size())
                result.confidences[at] = 0;
    return result;
}

LineRead mended(const LineRead &line)
{
    const QString text = ZoneScanText::shapeSecondLine(line.text);
    if (text.size() != ZoneScanText::kLineLength || ZoneAgreement::secondLinePasses(text))
        return line;
    // The places a misread may be: the failing fields with their check digits, or the composite's
    // check digit when it fails alone.
    QList<QList<qsizetype>> failing;
    for (const ZoneAgreement::CheckedField &field : ZoneAgreement::kCheckedFields)
        if (!ZoneAgreement::fieldPasses(text, field)) {
            QList<qsizetype> places;
            for (qsizetype i = field.start; i <= field.start + field.length; ++i)
                places.append(i);
            failing.append(places);
        }
    if (failing.isEmpty())
        failing.append(QList<qsizetype> { 43 });
    if (failing.size() > 2)
        return line;
    // Each way of taking one alternative in each failing field, the look-alikes swapped again as the
    // shaping would.
    const auto options = [&](qsizetype at) {
        QList<QChar> found;
        if (at < line.alternatives.size())
            for (const auto &[other, likelihood] : line.alternatives.at(at))
                found.append(other);
        return found;
    };
    QSet<QString> passing;
    QString fix;
    const auto tryLine = [&](const QString &candidate) {
        const QString shaped = ZoneScanText::shapeSecondLine(candidate);
        if (shaped != text && ZoneAgreement::secondLinePasses(shaped)) {
            passing.insert(shaped);
            fix = candidate;
        }
    };
    const QList<qsizetype> &first = failing.first();
    for (qsizetype a : first)
        for (QChar ca : options(a)) {
            QString candidate = text;
            candidate[a] = ca;
            if (failing.size() == 1) {
                tryLine(candidate);
                continue;
            }
            for (qsizetype b : failing.last())
                for (QChar cb : options(b)) {
                    QString both = candidate;
                    both[b] = cb;
                    tryLine(both);
                }
        }
    if (passing.size() != 1)
        return line;
    LineRead result = line;
    result.text = *passing.cbegin();
    result.confidences.resize(text.size(), 0);
    result.alternatives.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        if (result.text.at(i) != text.at(i)) {
            result.confidences[i] = alternativeAt(line, i, fix.at(i));
            result.alternatives[i].clear();
        }
    return result;
}

} // namespace ZoneLineReads

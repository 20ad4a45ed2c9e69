#pragma once

#include <QString>

// The camera's zone is taken only when two frames in a row give the same 88 characters with every
// check digit right and every field of a form it may have. No check digit covers the name, the nation
// codes or the sex, and a document number's check digit weighs U and 0 alike: a misread there is caught
// by the recogniser's doubt (ZoneScanText::kDoubtful), by the fields' forms, or by the next frame's noise.
class ZoneAgreement {
public:
    // True when `zone` passes its check digits and its fields' forms and equals the text of the frame
    // before.
    bool offer(const QString &zone);
    // The next frame starts afresh (the window shown again, another camera).
    void reset() { m_last.clear(); }

    // 88 characters of A-Z, 0-9 and "<", a passport's "P" first, and the five check digits right.
    static bool checkDigitsPass(const QString &zone);
    // Line 2 alone: 44 characters of A-Z, 0-9 and "<" with its five check digits right.
    static bool secondLinePasses(const QString &line);
    // Line 2's fields under a check digit of their own: 0-based start and length; the digit follows.
    struct CheckedField {
        qsizetype start;
        qsizetype length;
    };
    static constexpr CheckedField kCheckedFields[] = { { 0, 9 }, { 13, 6 }, { 21, 6 }, { 28, 14 } };
    // Whether `field` of line 2 matches its check digit.
    static bool fieldPasses(const QString &line, CheckedField field);
    // Each field as a passport has it: letters only in the codes and the name (fillers only after a
    // code), numbers without a filler inside, real months and days, the sex M, F, X or "<", digits where
    // check digits stand. Catches misreads no check digit covers (a 0 for an O in a name).
    static bool fieldsPlausible(const QString &zone);

private:
    QString m_last; // the frame before, when it passed
};

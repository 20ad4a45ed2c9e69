#pragma once

#include <QString>

// The camera's zone is taken only when two frames in a row give the same 88 characters with every
// check digit right. No check digit covers the name: a name misread the same way in two frames of
// their own noise is far rarer than in one.
class ZoneAgreement {
public:
    // True when `zone` passes its check digits and equals the text of the frame before.
    bool offer(const QString &zone);
    // The next frame starts afresh (the window shown again, another camera).
    void reset() { m_last.clear(); }

    // 88 characters of A-Z, 0-9 and "<", a passport's "P" first, and the five check digits right.
    static bool checkDigitsPass(const QString &zone);

private:
    QString m_last; // the frame before, when it passed
};

#pragma once

#include <QString>

// Japanese width conversions over our own tables (not Unicode normalisation, which would also
// change characters such as circled digits that these keep). Texts of any length.

// Half-width ASCII (the space to U+3000), the Latin-1 signs with full-width forms and half-width
// katakana become full width; a half-width letter and a following voiced or semi-voiced mark
// become one letter.
QString ToFullWidth(const QString &text);
// The reverse: full-width ASCII, signs and katakana become half width (a voiced letter becomes
// the letter and its mark). Hiragana and kanji have no half-width form and stay.
QString ToHalfWidth(const QString &text);
// Full width, then hiragana become katakana.
QString ToFullWidthKatakana(const QString &text);
// Full width, then katakana become hiragana.
QString ToFullWidthHiragana(const QString &text);
// Only runs of half-width katakana and half-width punctuation (U+FF61-U+FF9F) become full width;
// every other character stays as it is.
QString HalfKanaToFull(const QString &text);

// True when the JAN code (13 digits, or 8 tested as "00000" and the 8) has the right check digit.
// With 8 or 13 digits `corrected` becomes the code with the computed check digit last; a code of
// another length or with a non-digit is false and leaves `corrected` as it was. Never raises.
bool CheckJanDigit(const QString &code, QString &corrected);

// True when the text holds a character outside the set the purchase records and printed lists
// accept (any character outside the Basic Multilingual Plane included); the empty text is valid.
bool HasInvalidChars(const QString &text);

// The one blank rule of the stored records, for what is sent, copied to headquarters and listed:
// the space and the control characters. U+3000 (the ideographic space) is text, kept everywhere.
bool IsRecordBlank(QChar c);
// The text without its trailing blanks.
QString TrailingBlanksTrimmed(const QString &text);
// The text without its leading and trailing blanks.
QString BlanksTrimmed(const QString &text);

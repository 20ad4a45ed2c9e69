/*
 * Converts Japanese text between half and full width, checks JAN codes, and tests and trims text
 * for stored records. The width functions share two constant tables: ToFullWidth indexes the kana
 * table directly, and ToHalfWidth searches the same table backwards, so both directions follow one
 * mapping. The katakana, hiragana and kana-only conversions run ToFullWidth first or on selected
 * runs. The blank trimmers share one test for what a blank is. Nothing is kept between calls, so
 * the functions can be called in any order.
 */
#include "shared/TextHelpers.h"

#include <array>
#include <utility>

namespace {

constexpr char16_t kVoicedMark = 0xFF9E;
constexpr char16_t kSemiVoicedMark = 0xFF9F;

// Full-width forms of U+FF61..U+FF9F, in that order.
constexpr std::array<char16_t, 0x3F> kHalfKana = { 0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8,
    0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,
    0x30EF, 0x30F3, 0x309B, 0x309C };

// Latin-1 signs and their full-width forms.
constexpr std::array<std::pair<char16_t, char16_t>, 6> kSigns = { { { 0x00A2, 0xFFE0 }, { 0x00A3, 0xFFE1 },
    { 0x00AC, 0xFFE2 }, { 0x00AF, 0xFFE3 }, { 0x00A6, 0xFFE4 }, { 0x00A5, 0xFFE5 } } };

// Precondition: half lies in U+FF61..U+FF9F, because the index is not checked. ToFullWidth tests
// isHalfKana first, and ToHalfWidth loops over exactly that range.
char16_t fullKana(char16_t half)
{
    return kHalfKana[half - 0xFF61];
}

// The full-width letter with the voiced (+1) or semi-voiced (+2) mark, or 0 when it has none.
char16_t withMark(char16_t full, char16_t mark)
{
    // カ キ ... チ sit two apart; after the small ッ come ツ テ ト, and ハ ヒ フ ヘ ホ sit three apart.
    const bool kaToChi = full >= 0x30AB && full <= 0x30C1 && (full - 0x30AB) % 2 == 0;
    const bool tsuTeTo = full == 0x30C4 || full == 0x30C6 || full == 0x30C8;
    const bool haToHo = full >= 0x30CF && full <= 0x30DB && (full - 0x30CF) % 3 == 0;
    if (mark == kVoicedMark) {
        // U+30A6 stands apart because its voiced form is U+30F4, not the next code point as for
        // the other letters.
        if (full == 0x30A6)
            return 0x30F4; // ヴ
        if (kaToChi || tsuTeTo || haToHo)
            return static_cast<char16_t>(full + 1);
    } else if (mark == kSemiVoicedMark && haToHo) {
        return static_cast<char16_t>(full + 2);
    }
    return 0;
}

bool isHalfKana(char16_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

} // namespace

QString ToFullWidth(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == 0x20) {
            result += QChar(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            result += QChar(static_cast<char16_t>(c - 0x21 + 0xFF01));
        } else if (isHalfKana(c)) {
            const char16_t full = fullKana(c);
            // Looks one character ahead, with 0 at the end of the text. U+FF76 U+FF9E gives
            // U+30AB, then U+30AC as one letter; U+FF76 U+FF9F has no combined form, so the mark
            // stays for the next pass and becomes U+309C.
            const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
            const char16_t marked
                = (next == kVoicedMark || next == kSemiVoicedMark) ? withMark(full, next) : 0;
            if (marked) {
                result += QChar(marked);
                // The mark is already part of the letter; without this step it would be written
                // again as U+309B.
                ++i;
            } else {
                result += QChar(full);
            }
        } else {
            QChar out(c);
            for (const auto &[half, wide] : kSigns)
                if (c == half)
                    out = QChar(wide);
            result += out;
        }
    }
    return result;
}

QString ToHalfWidth(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == 0x3000) {
            result += QLatin1Char(' ');
            continue;
        }
        if (c >= 0xFF01 && c <= 0xFF5E) {
            result += QChar(static_cast<char16_t>(c - 0xFF01 + 0x21));
            continue;
        }
        bool done = false;
        for (const auto &[half, wide] : kSigns)
            if (c == wide) {
                result += QChar(half);
                done = true;
            }
        // Tries each half-width code's plain, voiced and semi-voiced full forms until one matches.
        // U+30AC is found at U+FF76, whose full form U+30AB plus the voiced mark gives it, so two
        // characters are written and the result can be longer than the text.
        for (char16_t h = 0xFF61; !done && h <= 0xFF9F; ++h) {
            const char16_t full = fullKana(h);
            if (c == full) {
                result += QChar(h);
                done = true;
            } else if (c == withMark(full, kVoicedMark)) {
                result += QChar(h);
                result += QChar(kVoicedMark);
                done = true;
            } else if (c == withMark(full, kSemiVoicedMark)) {
                result += QChar(h);
                result += QChar(kSemiVoicedMark);
                done = true;
            }
        }
        if (!done)
            result += ch;
    }
    return result;
}

QString ToFullWidthKatakana(const QString &text)
{
    QString result = ToFullWidth(text);
    for (QChar &ch : result) {
        const char16_t c = ch.unicode();
        // Hiragana U+3041..U+3096 and the iteration marks lie 0x60 below their katakana, so U+3042
        // becomes U+30A2.
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
            ch = QChar(static_cast<char16_t>(c + 0x60));
    }
    return result;
}

QString ToFullWidthHiragana(const QString &text)
{
    QString result = ToFullWidth(text);
    for (QChar &ch : result) {
        const char16_t c = ch.unicode();
        // Katakana U+30F7..U+30FA and the long-vowel mark U+30FC are outside these ranges and stay
        // as they are.
        if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
            ch = QChar(static_cast<char16_t>(c - 0x60));
    }
    return result;
}

QString HalfKanaToFull(const QString &text)
{
    QString result;
    QString run;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (isHalfKana(ch.unicode())) {
            // Collected rather than converted singly, so that ToFullWidth sees a letter together
            // with its mark.
            run += ch;
            continue;
        }
        result += ToFullWidth(run);
        run.clear();
        result += ch;
    }
    // Converts a run that reaches the end of the text, which no later character would flush.
    result += ToFullWidth(run);
    return result;
}

bool CheckJanDigit(const QString &code, QString &corrected)
{
    // Five zeros add nothing to the sum but put the 8 digits on the same 1 and 3 weights as a
    // 13-digit code.
    const QString tested = code.size() == 8 ? QStringLiteral("00000") + code : code;
    if (tested.size() != 13)
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < 13; ++i) {
        const char16_t c = tested.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        // The last digit must be a digit too but stays out of the sum. For 4901234567894 the sum
        // is 24 + 3 * 34 = 126, so the check digit is 4.
        if (i < 12)
            sum += (i % 2 == 1 ? 3 : 1) * (c - u'0');
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    const int check = (10 - sum % 10) % 10;
    corrected = code.left(code.size() - 1) + QChar(static_cast<char16_t>(u'0' + check));
    return tested.at(12).unicode() - u'0' == check;
}

bool HasInvalidChars(const QString &text)
{
    // Allowed blocks, inclusive; surrogates (characters beyond the BMP) lie in none.
    static constexpr std::pair<char16_t, char16_t> kAllowed[] = { { 0x0009, 0x000A }, { 0x000D, 0x000D },
        { 0x0020, 0x007E }, { 0x00A0, 0x00FF }, { 0x0370, 0x03FF }, { 0x0400, 0x04FF }, { 0x2000, 0x206F },
        { 0x2150, 0x218F }, { 0x2190, 0x21FF }, { 0x2200, 0x22FF }, { 0x2460, 0x24FF }, { 0x2500, 0x257F },
        { 0x25A0, 0x25FF }, { 0x3000, 0x303F }, { 0x3040, 0x309F }, { 0x30A0, 0x30FF }, { 0x3200, 0x32FF },
        { 0x3300, 0x33FF }, { 0x4E00, 0x9FFF }, { 0xF900, 0xFAFF }, { 0xFF00, 0xFF65 }, { 0xFFA0, 0xFFEF } };
    // Half-width katakana U+FF66..U+FF9F fall between the last two blocks and are refused; their
    // HalfKanaToFull forms are accepted.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        bool allowed = false;
        for (const auto &[first, last] : kAllowed)
            if (c >= first && c <= last) {
                allowed = true;
                break;
            }
        if (!allowed)
            return true;
    }
    return false;
}

bool IsRecordBlank(QChar c)
{
    // The category test adds U+007F..U+009F to the controls below the space; the no-break space
    // U+00A0 counts as text.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QString TrailingBlanksTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && IsRecordBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString BlanksTrimmed(const QString &text)
{
    qsizetype begin = 0;
    // An all-blank text gives end 0, so the loop does not run and the result is empty.
    const qsizetype end = TrailingBlanksTrimmed(text).size();
    while (begin < end && IsRecordBlank(text.at(begin)))
        ++begin;
    return text.mid(begin, end - begin);
}

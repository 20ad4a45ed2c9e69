/*
 * XORs each byte with the upper half of a 16-bit running key and moves the key on after every
 * byte. Both directions feed the scrambled byte into advance, so from the same start key they pass
 * through the same keys.
 */
#include "shared/PasswordScrambler.h"

#include <QByteArray>

namespace {

constexpr std::uint16_t kMultiplier = 52845;
constexpr std::uint16_t kIncrement = 22719;

std::uint16_t advance(std::uint16_t key, std::uint8_t scrambledByte)
{
    return static_cast<std::uint16_t>((scrambledByte + key) * kMultiplier + kIncrement);
}

int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

QString ScramblePassword(const QString &text, std::uint16_t startKey)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray scrambled;
    scrambled.reserve(bytes.size());
    std::uint16_t key = startKey;
    for (char c : bytes) {
        // With key 0x0100, "A" (0x41) is XORed with 0x01 and gives 0x40, written "40".
        const auto out = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
        scrambled.append(static_cast<char>(out));
        key = advance(key, out);
    }
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString UnscramblePassword(const QString &scrambled, std::uint16_t startKey)
{
    // hexValue knows capitals only, so this lets lower-case input through.
    const QString upper = scrambled.toUpper();
    QByteArray plain;
    plain.reserve(upper.size() / 2);
    std::uint16_t key = startKey;
    for (qsizetype i = 0; i + 1 < upper.size(); i += 2) {
        const int high = hexValue(upper.at(i));
        const int low = hexValue(upper.at(i + 1));
        // One bad pair discards what was decoded before it as well.
        if (high < 0 || low < 0)
            return {};
        const auto in = static_cast<std::uint8_t>(high * 16 + low);
        plain.append(static_cast<char>(in ^ (key >> 8)));
        key = advance(key, in);
    }
    return QString::fromUtf8(plain);
}

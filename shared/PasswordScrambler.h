#pragma once

#include <QString>
#include <cstdint>

// Reversible scrambling of short texts (its UTF-8 bytes) into upper-case hexadecimal. It hides a
// value from a casual look only; it is no encryption.
QString ScramblePassword(const QString &text, std::uint16_t startKey);
// The text again; empty when the input holds a pair that is not hexadecimal. A wrong start key gives
// a wrong text, not an error. An odd last character is ignored.
QString UnscramblePassword(const QString &scrambled, std::uint16_t startKey);

// The start key of the parent PC's database password in settings of the older form.
inline constexpr std::uint16_t kParentDbPasswordKey = 0x4B53;
// The start key of backup archive passwords, the same in Kestrel and Pantrix.
inline constexpr std::uint16_t kBackupPasswordKey = 0x6B52;

#pragma once

#include <QColor>

// A goods line's colours (TColor values $BBGGRR turned into RGB).
namespace GoodsLineColours {

inline const QColor kActiveLine(0xE0, 0xF8, 0xD8); // 14219488
inline const QColor kFocusedField(0xC5, 0xDF, 0xFF); // 16768965
inline const QColor kForbiddenChars(0xF9, 0xD7, 0xDE); // 14604281
inline const QColor kStateRed(0xFF, 0x00, 0x00);
inline const QColor kStateGrey(0x80, 0x80, 0x80);

} // namespace GoodsLineColours

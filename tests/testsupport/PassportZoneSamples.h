/*
 * Each sample is the two 44-character lines of a passport zone joined without a break.
 */
#pragma once

#include <QString>

// Passport zones written out in full for tests; their check digits were worked out by hand, apart
// from the reader.
namespace PassportZoneSamples {
inline const QString kDemo = QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<"
                                            "C01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4");
inline const QString kUtopia = QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"
                                              "L898902C36UTO7408122F1204159ZE184226B<<<<<10");
// This and the next sample differ only in the nationality, which no check digit covers, so both
// end in 8.
inline const QString kGbn = QStringLiteral("P<GBRSMITH<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                           "1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8");
inline const QString kIrl = QStringLiteral("P<GBRSMITH<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                           "1234567897IRL8501019M3001019<<<<<<<<<<<<<<<8");
// The number is padded to nine places and fillers count as 0: with weights 7, 3, 1, AB123 gives 70
// + 33 + 1 + 14 + 9 = 127, so the digit is 7.
inline const QString kShortNumber = QStringLiteral("P<JPNYAMADA<<TARO<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                                   "AB123<<<<7JPN9005156M3001019<<<<<<<<<<<<<<<8");
// The name fills all 39 places, leaving no filler at the end.
inline const QString kLongName = QStringLiteral("P<USASMITH<<JOHN<PAUL<GEORGE<RINGO<ABCDEFGHI"
                                                "X123456785USA0102030M3001019<<<<<<<<<<<<<<<4");
inline const QString kNoSeparator = QStringLiteral("P<USAABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLM"
                                                   "X123456785USA0102030M3001019<<<<<<<<<<<<<<<4");
// The birth date 640231 does not exist, yet its check digit 8 is right (the sum is 78), so only a
// calendar check can catch it.
inline const QString kFeb31 = QStringLiteral("P<JPNYAMADA<<TARO<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                             "TK12345671JPN6402318F3001019<<<<<<<<<<<<<<<6");
} // namespace PassportZoneSamples

/*
 * Checks the blank trimming, JAN check digit, invalid character and Japanese width conversion
 * functions against fixed tables of text. Qt Test calls each slot ending in _data first and then
 * runs the slot of the same name once for each row, handing over values by column name, so the
 * names in addColumn and QFETCH must agree in spelling and type. The slots without a table, at the
 * end, check whole ranges and long strings by converting there and back. The class has no fields,
 * so the slots do not depend on each other or on their order.
 */
#include "testsupport/TestRegistry.h"

#include "shared/TextHelpers.h"

#include <QTest>

class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    // One blank rule for what is sent, copied and listed: spaces and control characters go,
    // the ideographic space stays.
    void recordBlanks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trailingTrimmed");
        QTest::addColumn<QString>("bothTrimmed");
        QTest::newRow("CHAR padding")
            << QStringLiteral("ABC   ") << QStringLiteral("ABC") << QStringLiteral("ABC");
        // U+3000 is white space to Unicode, so QString::trimmed() would remove it. This row fails
        // if the helpers are ever replaced by that call.
        QTest::newRow("ideographic space kept")
            << QStringLiteral("\u3000名前\u3000") << QStringLiteral("\u3000名前\u3000")
            << QStringLiteral("\u3000名前\u3000");
        // Trimming from the end must stop at the first character that is not a blank: the two
        // ASCII spaces go, and the U+3000 before them ends the run and stays.
        QTest::newRow("ideographic space before padding")
            << QStringLiteral("名前\u3000  ") << QStringLiteral("名前\u3000") << QStringLiteral("名前\u3000");
        // The trailing run covers CR, LF, DEL (U+007F) and the C1 control U+0085, so all four go.
        // The leading tab and space survive the one-sided trim and go only in the two-sided one.
        QTest::newRow("controls") << QStringLiteral("\t a\r\n\u007f\u0085") << QStringLiteral("\t a")
                                  << QStringLiteral("a");
        // A null QString equals an empty one in QCOMPARE, so the rows expecting QString() accept
        // either result.
        QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void recordBlanks()
    {
        QFETCH(QString, text);
        QFETCH(QString, trailingTrimmed);
        QFETCH(QString, bothTrimmed);
        QCOMPARE(TrailingBlanksTrimmed(text), trailingTrimmed);
        QCOMPARE(BlanksTrimmed(text), bothTrimmed);
    }

    void checkJanDigit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("corrected"); // what the caller's "corrected" holds afterwards
        const QString untouched = QStringLiteral("untouched");
        // Worked sum: the first twelve digits are weighted 1, 3, 1, 3 and so on from the left.
        // 4+0+2+4+6+8 = 24 and 3 * (9+1+3+5+7+9) = 102 give 126, and 4 is missing to the next ten.
        QTest::newRow("13 digits right")
            << QStringLiteral("4901234567894") << true << QStringLiteral("4901234567894");
        QTest::newRow("13 digits wrong")
            << QStringLiteral("4901234567890") << false << QStringLiteral("4901234567894");
        // With seven digits before the check digit the weights start with 3, not 1: 3 * (4+1+3+5)
        // = 39 plus 9+2+4 = 15 gives 54, so the check digit is 6. Weights counted from the left as
        // for 13 digits would fail here.
        QTest::newRow("8 digits right") << QStringLiteral("49123456") << true << QStringLiteral("49123456");
        QTest::newRow("8 digits wrong") << QStringLiteral("49123450") << false << QStringLiteral("49123456");
        // The sum is 1 + 3 * 3 = 10, already a full ten. A plain 10 - sum % 10 would yield 10,
        // which is no digit; the result has to wrap to 0.
        QTest::newRow("check sum ends in 0")
            << QStringLiteral("1300000000007") << false << QStringLiteral("1300000000000");
        QTest::newRow("check digit 0 right")
            << QStringLiteral("1300000000000") << true << QStringLiteral("1300000000000");
        QTest::newRow("all zeros") << QStringLiteral("0000000000000") << true
                                   << QStringLiteral("0000000000000");
        // From here on the code has the wrong length or a character that is no ASCII digit. Then
        // no correction can be worked out, and the caller's string must keep what it held.
        QTest::newRow("12 characters") << QStringLiteral("490123456789") << false << untouched;
        QTest::newRow("14 characters") << QStringLiteral("49012345678941") << false << untouched;
        QTest::newRow("7 characters") << QStringLiteral("4912345") << false << untouched;
        QTest::newRow("empty") << QString() << false << untouched;
        QTest::newRow("letter in 13") << QStringLiteral("49012345A7894") << false << untouched;
        QTest::newRow("letter in 8") << QStringLiteral("4912345X") << false << untouched;
        QTest::newRow("space in 13") << QStringLiteral("490123456789 ") << false << untouched;
        // Thirteen characters that QChar::isDigit() accepts, so neither a length check nor that
        // call would turn them away. Only 0 to 9 in ASCII count.
        QTest::newRow("full-width digits")
            << QStringLiteral("４９０１２３４５６７８９４") << false << untouched;
    }
    void checkJanDigit()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, corrected);
        // The marker tells "not written" from "written empty". A wrong check digit replaces it
        // with the corrected code, a right one with the code itself, and malformed input leaves
        // it.
        QString out = QStringLiteral("untouched");
        QCOMPARE(CheckJanDigit(code, out), valid);
        QCOMPARE(out, corrected);
    }

    // Tests the characters on both sides of each edge of the accepted blocks, where an off-by-one
    // in a range would show. U+036F is invalid and U+0370 valid, for instance, and U+03FF and
    // U+0400 are both valid because two accepted blocks touch. When a range changes, its first and
    // last character and the neighbours outside need rows here.
    void hasInvalidCharsAtBlockEdges_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("invalid");
        struct Row {
            const char *name;
            uint code;
            bool invalid;
        };
        const Row rows[] = {
            { "U+0000", 0x0000, true },
            { "U+0001", 0x0001, true },
            { "U+0008", 0x0008, true },
            { "tab", 0x0009, false },
            { "line feed", 0x000A, false },
            { "U+000B", 0x000B, true },
            { "U+000C", 0x000C, true },
            { "carriage return", 0x000D, false },
            { "U+000E", 0x000E, true },
            { "U+001F", 0x001F, true },
            { "space", 0x0020, false },
            { "tilde", 0x007E, false },
            { "DEL", 0x007F, true },
            { "U+009F", 0x009F, true },
            { "no-break space", 0x00A0, false },
            { "y diaeresis", 0x00FF, false },
            { "U+0100", 0x0100, true },
            { "U+036F", 0x036F, true },
            { "Greek first", 0x0370, false },
            { "Greek last", 0x03FF, false },
            { "Cyrillic first", 0x0400, false },
            { "Cyrillic last", 0x04FF, false },
            { "U+0500", 0x0500, true },
            { "U+1FFF", 0x1FFF, true },
            { "punctuation first", 0x2000, false },
            { "punctuation last", 0x206F, false },
            { "U+2070", 0x2070, true },
            { "U+214F", 0x214F, true },
            { "number forms first", 0x2150, false },
            { "number forms last", 0x218F, false },
            { "arrows first", 0x2190, false },
            { "arrows last", 0x21FF, false },
            { "operators first", 0x2200, false },
            { "operators last", 0x22FF, false },
            { "U+2300", 0x2300, true },
            { "U+245F", 0x245F, true },
            { "enclosed first", 0x2460, false },
            { "enclosed last", 0x24FF, false },
            { "box first", 0x2500, false },
            { "box last", 0x257F, false },
            { "U+2580", 0x2580, true },
            { "U+259F", 0x259F, true },
            { "shapes first", 0x25A0, false },
            { "shapes last", 0x25FF, false },
            { "U+2600", 0x2600, true },
            { "U+2FFF", 0x2FFF, true },
            { "ideographic space", 0x3000, false },
            { "CJK punct last", 0x303F, false },
            { "hiragana first", 0x3040, false },
            { "hiragana last", 0x309F, false },
            { "katakana first", 0x30A0, false },
            { "katakana last", 0x30FF, false },
            { "U+3100", 0x3100, true },
            { "U+31FF", 0x31FF, true },
            { "enclosed CJK first", 0x3200, false },
            { "enclosed CJK last", 0x32FF, false },
            { "compat first", 0x3300, false },
            { "compat last", 0x33FF, false },
            { "U+3400", 0x3400, true },
            { "U+4DFF", 0x4DFF, true },
            { "ideographs first", 0x4E00, false },
            { "ideographs last", 0x9FFF, false },
            { "U+A000", 0xA000, true },
            { "U+F8FF", 0xF8FF, true },
            { "compat ideographs first", 0xF900, false },
            { "compat ideographs last", 0xFAFF, false },
            { "U+FB00", 0xFB00, true },
            { "U+FEFF", 0xFEFF, true },
            { "full-width first", 0xFF00, false },
            { "half-width middle dot", 0xFF65, false },
            { "half-width wo", 0xFF66, true },
            { "half-width a", 0xFF71, true },
            { "half-width semi-voiced", 0xFF9F, true },
            { "half-width Hangul first", 0xFFA0, false },
            { "half-width symbols last", 0xFFEF, false },
            { "U+FFF0", 0xFFF0, true },
            { "U+FFFD", 0xFFFD, true },
            { "emoji", 0x1F600, true },
            { "supplementary ideograph", 0x20B9F, true },
        };
        // The row name is copied by newRow, and the code goes in as uint, the type the column was
        // declared with. Another type would stop the test at run time.
        for (const Row &row : rows)
            QTest::newRow(row.name) << row.code << row.invalid;
    }
    void hasInvalidCharsAtBlockEdges()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, invalid);
        const char32_t cp[] = { codePoint };
        // fromUcs4 would drop U+FEFF as a byte-order mark.
        const QString single
            = codePoint > 0xFFFF ? QString::fromUcs4(cp, 1) : QString(QChar(char16_t(codePoint)));
        // First the character alone, then between accepted text: the second call shows that the
        // scan reaches the middle of a string and that the neighbours do not change the verdict.
        QCOMPARE(HasInvalidChars(single), invalid);
        QCOMPARE(
            HasInvalidChars(QStringLiteral("Tokyo 東京") + single + QStringLiteral("とうきょう")), invalid);
    }

    void hasInvalidCharsTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("ascii, space, kana, kanji")
            << QStringLiteral("Yamada Taro やまだ ヤマダ 山田") << false;
        // U+D83D is the first half of a surrogate pair such as U+1F600 (D83D DE00). Without its
        // second half it is no character, and must be reported rather than skipped.
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << true;
        QTest::newRow("half-width a inside") << QStringLiteral("ABC\uFF71") << true;
        QTest::newRow("U+0001 at start") << QStringLiteral("\u0001abc") << true;
    }
    void hasInvalidCharsTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, invalid);
        QCOMPARE(HasInvalidChars(text), invalid);
    }

    void halfKanaToFull_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A half-width voiced letter is two characters and its full-width form one: U+FF76 U+FF9E
        // becomes U+30AC. The seven characters here shrink to five, so the result can be shorter
        // than the input.
        QTest::newRow("voiced marks merge, ASCII stays")
            << QStringLiteral("\uFF76\uFF9E\uFF77\uFF9EABC") << QStringLiteral("\u30AC\u30AEABC");
        QTest::newRow("semi-voiced") << QStringLiteral("\uFF8A\uFF9F\uFF8B\uFF9F\uFF8C\uFF9F")
                                     << QStringLiteral("パピプ");
        QTest::newRow("u with voiced mark") << QStringLiteral("\uFF73\uFF9E") << QStringLiteral("ヴ");
        QTest::newRow("tsu te to voiced") << QStringLiteral("ﾂﾞﾃﾞﾄﾞ") << QStringLiteral("ヅデド");
        // A mark that cannot merge is neither dropped nor forced onto the letter: it becomes a
        // full-width mark of its own. The next rows check the same for a letter without a voiced
        // form, the wrong kind of mark and a mark with no letter before it.
        QTest::newRow("small tsu is not voiced") << QStringLiteral("ｯﾞ") << QStringLiteral("ッ゛");
        QTest::newRow("mark on a letter without voiced form")
            << QStringLiteral("ｱﾞ") << QStringLiteral("ア゛");
        QTest::newRow("semi-voiced on ka") << QStringLiteral("ｶﾟ") << QStringLiteral("カ゜");
        QTest::newRow("lone mark") << QStringLiteral("ﾞ") << QStringLiteral("゛");
        // Only a mark directly after its letter merges. The space between them keeps both apart,
        // although both are converted.
        QTest::newRow("mark does not join across runs") << QStringLiteral("ｶ ﾞ") << QStringLiteral("カ ゛");
        QTest::newRow("punctuation") << QStringLiteral("｡｢ｰ｣､･") << QStringLiteral("。「ー」、・");
        QTest::newRow("full width and kanji stay")
            << QStringLiteral("ＡＢ山田ﾀﾛｳ 1") << QStringLiteral("ＡＢ山田タロウ 1");
        QTest::newRow("empty") << QString() << QString();
    }
    void halfKanaToFull()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(HalfKanaToFull(text), expected);
    }

    void widthConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("katakana");
        QTest::addColumn<QString>("hiragana");
        QTest::newRow("ascii") << QStringLiteral("Ab1 !~") << QStringLiteral("Ａｂ１　！～")
                               << QStringLiteral("Ab1 !~") << QStringLiteral("Ａｂ１　！～")
                               << QStringLiteral("Ａｂ１　！～");
        // Eight characters become six, as the two marks merge. The hiragana column shows that
        // half-width kana is widened and merged before it is changed to hiragana.
        QTest::newRow("half kana") << QStringLiteral("ｶﾞｲｺｸｼﾞﾝ") << QStringLiteral("ガイコクジン")
                                   << QStringLiteral("ｶﾞｲｺｸｼﾞﾝ") << QStringLiteral("ガイコクジン")
                                   << QStringLiteral("がいこくじん");
        QTest::newRow("full kana") << QStringLiteral("パスポート") << QStringLiteral("パスポート")
                                   << QStringLiteral("ﾊﾟｽﾎﾟｰﾄ") << QStringLiteral("パスポート")
                                   << QStringLiteral("ぱすぽーと");
        // Hiragana has no half-width form, so ToHalfWidth leaves it alone instead of going through
        // katakana. Only the katakana conversion changes this row.
        QTest::newRow("hiragana") << QStringLiteral("とうきょう") << QStringLiteral("とうきょう")
                                  << QStringLiteral("とうきょう") << QStringLiteral("トウキョウ")
                                  << QStringLiteral("とうきょう");
        QTest::newRow("full-width ascii")
            << QStringLiteral("ＪＡＮ０１") << QStringLiteral("ＪＡＮ０１") << QStringLiteral("JAN01")
            << QStringLiteral("ＪＡＮ０１") << QStringLiteral("ＪＡＮ０１");
        QTest::newRow("yen sign") << QStringLiteral("¥100") << QStringLiteral("￥１００")
                                  << QStringLiteral("¥100") << QStringLiteral("￥１００")
                                  << QStringLiteral("￥１００");
        // Circled digits, the enclosed company sign and kanji pass through all four conversions.
        // Small ke is an ordinary katakana letter to the hiragana conversion: U+30F6 less 0x60 is
        // U+3096.
        QTest::newRow("kept characters")
            << QStringLiteral("①㈱漢ヶ") << QStringLiteral("①㈱漢ヶ") << QStringLiteral("①㈱漢ヶ")
            << QStringLiteral("①㈱漢ヶ") << QStringLiteral("①㈱漢ゖ");
        QTest::newRow("vu") << QStringLiteral("ヴ") << QStringLiteral("ヴ") << QStringLiteral("ｳﾞ")
                            << QStringLiteral("ヴ") << QStringLiteral("ゔ");
        // The emoji is two UTF-16 units in a QString. Both must come through unchanged and in
        // order while the letter before them is converted.
        QTest::newRow("emoji passes") << QStringLiteral("a😀") << QStringLiteral("ａ😀") << QStringLiteral("a😀")
                                      << QStringLiteral("ａ😀") << QStringLiteral("ａ😀");
    }
    void widthConversions()
    {
        QFETCH(QString, text);
        QFETCH(QString, full);
        QFETCH(QString, half);
        QFETCH(QString, katakana);
        QFETCH(QString, hiragana);
        QCOMPARE(ToFullWidth(text), full);
        QCOMPARE(ToHalfWidth(text), half);
        QCOMPARE(ToFullWidthKatakana(text), katakana);
        QCOMPARE(ToFullWidthHiragana(text), hiragana);
    }

    // Covers U+FF61 to U+FF9F, 63 characters, one at a time. Each has exactly one full-width
    // partner outside the half-width block, and converting that back gives the same character, the
    // two lone marks included.
    void everyHalfKanaRoundTrips()
    {
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
            const QString half(QChar { c });
            const QString full = ToFullWidth(half);
            QCOMPARE(full.size(), 1);
            // Guards against a character that is simply passed through: that would satisfy the
            // size check and the round trip, but stay at U+FF61 or above. The message names the
            // failing code in hex.
            QVERIFY2(full.at(0).unicode() < 0xFF00, qPrintable(QString::number(c, 16)));
            QCOMPARE(ToHalfWidth(full), half);
        }
        // Every voiced and semi-voiced letter that half width can spell comes back the same.
        const QString voiced = QStringLiteral("ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ");
        QCOMPARE(ToFullWidth(ToHalfWidth(voiced)), voiced);
        // 26 letters become 52 characters, as each is written as a base letter and a mark. Without
        // this check, a conversion that did nothing would pass the round trip above.
        QCOMPARE(ToHalfWidth(voiced).size(), voiced.size() * 2);
    }

    void longTexts()
    {
        // Without marks to merge the conversion is one to one, so 6000 characters stay 6000. The
        // join between kana and ASCII lies in the middle, and both halves must be converted to the
        // last character.
        const QString text = QString(3000, QChar(0xFF76)) + QString(3000, QLatin1Char('a'));
        const QString full = ToFullWidth(text);
        QCOMPARE(full.size(), 6000);
        QCOMPARE(full.back(), QChar(0xFF41));
        QCOMPARE(HalfKanaToFull(text).left(3000), QString(3000, QChar(0x30AB)));
        QCOMPARE(ToHalfWidth(full), text);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it;
// without that the meta-object code is not linked in.
KESTREL_TEST(TestTextHelpers)
#include "TestTextHelpers.moc"

/*
 * Checks how the bytes of an import file become text, lines and fields. GoodsImportCsv::decode
 * finds the encoding from a byte-order mark or the content, unless the caller gives one, and
 * splits the text into lines; splitFields then cuts a single line into fields. A line that cannot
 * be decoded is reported by its number, counted from 1, so a badLine of 0 means that the whole
 * input was readable.
 */
#include "testsupport/TestRegistry.h"
#include "testsupport/TextEncodings.h"

#include "goods_editor/GoodsImportCsv.h"

#include <QTest>

using GoodsImportCsv::Encoding;

namespace {

// The signs ①, ㈱ and 髙 are in CP932 but not in the basic JIS X 0208 set, so a plain Shift_JIS
// converter would fail on them. The third line has a comma inside quotes, and the line break at
// the end must not produce a fifth line.
const QString kText = QStringLiteral("JAN,品名\r\n見出し,２行目\r\n4901234567894,\"①,㈱\"\r\n,髙島屋\r\n");

} // namespace

class TestGoodsImportCsv : public QObject {
    Q_OBJECT

private slots:
    // A quote is special only at the start of a field, so a"b keeps it as text. Inside a quoted
    // field two quotes stand for one, and commas are text until the closing quote.
    void fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << QStringLiteral("a,b,c") << QStringList { "a", "b", "c" };
        QTest::newRow("blanks belong to the field")
            << QStringLiteral(" a , b") << QStringList { " a ", " b" };
        QTest::newRow("comma inside quotes")
            << QStringLiteral("1,\"A,B\",2") << QStringList { "1", "A,B", "2" };
        QTest::newRow("doubled quote") << QStringLiteral("\"x\"\"y\"") << QStringList { "x\"y" };
        QTest::newRow("quote inside an unquoted field")
            << QStringLiteral("a\"b,c") << QStringList { "a\"b", "c" };
        // A comma always separates two fields, so n commas outside quotes give n + 1 fields, also
        // when the last one is empty.
        QTest::newRow("trailing comma") << QStringLiteral("a,") << QStringList { "a", "" };
        QTest::newRow("leading comma") << QStringLiteral(",a") << QStringList { "", "a" };
        QTest::newRow("only commas") << QStringLiteral(",,") << QStringList { "", "", "" };
        QTest::newRow("empty quoted field") << QStringLiteral("\"\",x") << QStringList { "", "x" };
        // An empty line gives no fields at all, not one empty field. Callers that index into the
        // result have to allow for that.
        QTest::newRow("empty line") << QString() << QStringList();
        QTest::newRow("tab is text") << QStringLiteral("a\tb") << QStringList { "a\tb" };
        QTest::newRow("unclosed quote runs to the end") << QStringLiteral("\"a,b") << QStringList { "a,b" };
    }
    void fields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        const QStringList got = GoodsImportCsv::splitFields(line);
        QCOMPARE(got, fields);
        // QCOMPARE treats a null QString and an empty one as equal, so the comparison above would
        // not notice a null field.
        for (const QString &field : got)
            QVERIFY(!field.isNull()); // an empty text stores '' in a text column, never NULL
    }

    // Encodes the same text in five ways that all have to decode to the same four lines. The mark
    // is put in front by hand where the conversion does not write one.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-8 without BOM") << kText.toUtf8() << int(Encoding::Utf8);
        QTest::newRow("UTF-8 with BOM")
            << QByteArray("\xEF\xBB\xBF") + kText.toUtf8() << int(Encoding::Utf8Bom);
        QTest::newRow("UTF-16 LE") << IconvTo("UTF-16", kText)
                                   << int(Encoding::Utf16LE); // glibc writes LE with BOM
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + IconvTo("UTF-16BE", kText)
                                   << int(Encoding::Utf16BE);
        QTest::newRow("CP932 with NEC signs") << IconvTo("CP932", kText) << int(Encoding::Cp932);
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        // Stops here if the conversion produced no bytes, so that the failure is not taken for one
        // of decode().
        QVERIFY(!bytes.isEmpty());
        const auto decoded = GoodsImportCsv::decode(bytes);
        QCOMPARE(decoded.badLine, 0);
        QCOMPARE(int(decoded.encoding), encoding);
        QCOMPARE(decoded.lines(),
            (QStringList { "JAN,品名", "見出し,２行目", "4901234567894,\"①,㈱\"", ",髙島屋" }));
        // line() counts from 0, unlike badLine, so 2 is the line with the quoted comma. Decoding
        // leaves the quotes in place and only splitFields removes them.
        QCOMPARE(GoodsImportCsv::splitFields(decoded.line(2)).at(1), QStringLiteral("①,㈱"));
    }

    // Without a byte-order mark the choice is CP932 or UTF-8, CP932 when in doubt.
    void detection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        // In CP932 ﾃｽ is the two bytes C3 BD, which are also valid UTF-8 for ý. Nothing in the
        // bytes settles it, so the rule for doubtful cases picks CP932.
        QTest::newRow("CP932 half-width kana, also valid UTF-8")
            << IconvTo("CP932", QStringLiteral("ﾃｽ")) << int(Encoding::Cp932) << QStringLiteral("ﾃｽ");
        // These bytes are not valid UTF-8: after the pairs C3 BD and C4 BC comes AE, which cannot
        // start a character. That leaves only CP932.
        QTest::newRow("CP932 half-width kana line")
            << IconvTo("CP932", QStringLiteral("4901234567894,ﾃｽﾄｼｮｳﾋﾝ,ｶﾌﾞ")) << int(Encoding::Cp932)
            << QStringLiteral("4901234567894,ﾃｽﾄｼｮｳﾋﾝ,ｶﾌﾞ");
        QTest::newRow("CP932 kanji") << IconvTo("CP932", QStringLiteral("商品,髙島屋"))
                                     << int(Encoding::Cp932) << QStringLiteral("商品,髙島屋");
        QTest::newRow("UTF-8 kana and kanji") << QStringLiteral("テスト商品,ﾃｽ").toUtf8()
                                              << int(Encoding::Utf8) << QStringLiteral("テスト商品,ﾃｽ");
        // Kana take three bytes each in UTF-8. This row is valid in both encodings as well, but
        // here UTF-8 has to win, so validity as CP932 alone must not decide.
        QTest::newRow("UTF-8 that is also valid CP932")
            << QStringLiteral("タオル,アイス").toUtf8() << int(Encoding::Utf8)
            << QStringLiteral("タオル,アイス");
        QTest::newRow("UTF-8 with BOM, kana only")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("ﾃｽ").toUtf8() << int(Encoding::Utf8Bom)
            << QStringLiteral("ﾃｽ");
        // Plain ASCII reads the same either way and is reported as CP932.
        QTest::newRow("ASCII") << QByteArray("4901234567894,A-1") << int(Encoding::Cp932)
                               << QStringLiteral("4901234567894,A-1");
        // Only two-byte UTF-8 characters: in doubt, CP932 (the user can choose UTF-8 beside the file name).
        QTest::newRow("UTF-8 accents only")
            << QStringLiteral("Café").toUtf8() << int(Encoding::Cp932) << QStringLiteral("Cafﾃｩ");
    }
    // Compares detectEncoding with the encoding chosen and then decodes without giving one, so
    // both paths have to agree on the text.
    void detection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, text);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(int(GoodsImportCsv::detectEncoding(bytes)), encoding);
        const auto decoded = GoodsImportCsv::decode(bytes);
        QCOMPARE(decoded.badLine, 0);
        QCOMPARE(decoded.lines(), QStringList { text });
    }

    // An encoding given by the caller overrides detection. The bytes C3 BD, detected as CP932
    // above, are read as ý once UTF-8 is asked for.
    void chosenEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("CP932 kana read as UTF-8")
            << IconvTo("CP932", QStringLiteral("ﾃｽ")) << int(Encoding::Utf8) << QStringLiteral("ý");
        QTest::newRow("accents read as UTF-8")
            << QStringLiteral("Café").toUtf8() << int(Encoding::Utf8) << QStringLiteral("Café");
        // A byte-order mark is dropped even when Utf8 and not Utf8Bom is given. Otherwise it would
        // become part of the first field.
        QTest::newRow("UTF-8 mark skipped")
            << QByteArray("\xEF\xBB\xBFok") << int(Encoding::Utf8) << QStringLiteral("ok");
        QTest::newRow("UTF-16 LE mark skipped")
            << IconvTo("UTF-16", QStringLiteral("品名")) << int(Encoding::Utf16LE) << QStringLiteral("品名");
    }
    void chosenEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, text);
        const auto decoded = GoodsImportCsv::decode(bytes, Encoding(encoding));
        QCOMPARE(decoded.badLine, 0);
        QCOMPARE(decoded.lines(), QStringList { text });
    }

    // CR LF, LF and CR each end a line, and the three may be mixed in one file. A break at the
    // very end opens no further line.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList { "a", "b" };
        QTest::newRow("LF") << QByteArray("a\nb") << QStringList { "a", "b" };
        QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList { "a", "b" };
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QStringList { "a", "b", "c", "d" };
        // Read from the left: CR LF ends a, the next CR LF ends an empty line, the LF ends another
        // one, and b is left. Empty lines have to stay, or the row numbers in later messages would
        // shift.
        QTest::newRow("empty lines stay") << QByteArray("a\r\n\r\n\nb") << QStringList { "a", "", "", "b" };
        // Only CR followed by LF counts as one break. In the other order the CR ends an empty line
        // of its own.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList { "a", "", "b" };
        QTest::newRow("empty file") << QByteArray() << QStringList();
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(GoodsImportCsv::decode(bytes).lines(), lines);
    }

    // Covers a failure in each kind of encoding. The lines before the bad one are readable, so the
    // number has to come from counting breaks and not from the position of the first byte.
    void undecodableLineIsNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        // 0x85 0x40 is unassigned in CP932; the file is no valid UTF-8 either.
        QTest::newRow("CP932 gap") << QByteArray("a\r\nb\r\nc\x85\x40\r\n") << 3;
        // The first line is the complete pair 82 A0. The second ends after the lead byte 82, whose
        // second byte never comes.
        QTest::newRow("cut CP932 character") << QByteArray("\x82\xa0\r\n\x82") << 2;
        // The mark settles on UTF-8, so decode() must not switch to CP932 when C3 is followed by
        // 28, which is no continuation byte.
        QTest::newRow("bad UTF-8 after a BOM") << QByteArray("\xEF\xBB\xBFok\n\xC3\x28") << 2;
        // The length of 8 has to be given, because the text contains zero bytes and would end at
        // the first one. It covers the mark, a, LF and the unit D800, a high surrogate with no
        // partner after it.
        QTest::newRow("lone surrogate in UTF-16") << QByteArray("\xFF\xFE"
                                                                "a\0\n\0\x00\xD8",
            8) << 2;
    }
    void undecodableLineIsNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        const auto decoded = GoodsImportCsv::decode(bytes);
        QCOMPARE(decoded.badLine, line);
        QCOMPARE(decoded.error(),
            QString::number(line)
                + QStringLiteral(
                    "行目 文字コードを読み取れません。UTF-8またはShift_JISのファイルを指定してください。"));
    }
};

KESTREL_TEST(TestGoodsImportCsv)
#include "TestGoodsImportCsv.moc"

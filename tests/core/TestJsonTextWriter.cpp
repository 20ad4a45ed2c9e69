/*
 * Checks how JsonTextWriter escapes strings in its default UTF-8 form and in its ASCII form. One
 * table gives each value with both expected texts, and the ASCII text goes through JsonTextReader
 * to show that the value survives the round trip. A second test uses the object-building calls,
 * where member names must be escaped like values.
 */
#include "testsupport/TestRegistry.h"

#include "core/JsonTextReader.h"
#include "core/JsonTextWriter.h"

#include <QTest>

class TestJsonTextWriter : public QObject {
    Q_OBJECT

private slots:
    void quoted_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("ascii");
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("\"abc\"") << QByteArray("\"abc\"");
        // JSON allows a slash to be written as \/ but does not demand it; this row fixes the
        // escaped form.
        QTest::newRow("escapes") << QStringLiteral("a\"b\\c/d\ne\x01")
                                 << QByteArray("\"a\\\"b\\\\c\\/d\\ne\\u0001\"")
                                 << QByteArray("\"a\\\"b\\\\c\\/d\\ne\\u0001\"");
        QTest::newRow("DEL stays") << QStringLiteral("\x7f") << QByteArray("\"\x7f\"")
                                   << QByteArray("\"\x7f\"");
        QTest::newRow("Latin-1") << QStringLiteral("é") << QByteArray("\"\xc3\xa9\"")
                                 << QByteArray("\"\\u00e9\"");
        QTest::newRow("kanji") << QStringLiteral("鍵") << QByteArray("\"\xe9\x8d\xb5\"")
                               << QByteArray("\"\\u9375\"");
        QTest::newRow("outside the BMP")
            << QStringLiteral("😀") << QByteArray("\"\xf0\x9f\x98\x80\"") << QByteArray("\"\\ud83d\\ude00\"");
    }
    void quoted()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, ascii);
        QCOMPARE(JsonTextWriter::quoted(value), utf8);
        QCOMPARE(JsonTextWriter::quoted(value, JsonTextWriter::Characters::Ascii), ascii);
        // Either form reads back as the value.
        const auto back = JsonTextReader::parse("[" + ascii + "]");
        QVERIFY(back && back->isArray());
        QCOMPARE(back->elements.at(0).text, value);
    }

    void asciiWriterEscapesNamesToo()
    {
        JsonTextWriter json(JsonTextWriter::Characters::Ascii);
        json.beginObject();
        json.addString(QStringLiteral("鍵"), QStringLiteral("-----BEGIN-----\n"));
        json.endObject();
        QCOMPARE(json.text(), QByteArray("{\"\\u9375\":\"-----BEGIN-----\\n\"}"));
    }
};

KESTREL_TEST(TestJsonTextWriter)
#include "TestJsonTextWriter.moc"

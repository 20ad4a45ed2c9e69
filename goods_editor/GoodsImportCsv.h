#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The text layer of the goods import file: its encoding, its lines and the fields of a line.
// Nothing here knows the goods columns; GoodsImportReader gives the fields their meaning.
namespace GoodsImportCsv {

enum class Encoding { Utf8Bom, Utf8, Utf16LE, Utf16BE, Cp932 };

// The lines of a decoded file. They are kept as one buffer (the file's UTF-8, or its text when it
// is UTF-16) and decoded one by one when asked for, so that a large file is not held a second time
// as a text per line while its rows are built.
class DecodedLines {
public:
    Encoding encoding = Encoding::Utf8;
    int badLine = 0; // the first line (from 1) that could not be decoded; 0 when all could
    QString error() const; // the message for badLine, empty when there is none

    qsizetype count() const { return m_spans.size(); }
    QString line(qsizetype index) const;
    QStringList lines() const;
    // The characters of all lines together, line breaks included.
    qsizetype characters() const;

private:
    friend struct Decoder;
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    QByteArray m_utf8; // the lines of a UTF-8 or CP932 file
    QString m_utf16; // the lines of a UTF-16 file
    QList<Span> m_spans;
};

// The encoding of a file as it is read without being told: a byte-order mark chooses UTF-8 or
// UTF-16 (LE or BE). Without one the choice is between CP932, the code page of Japanese Windows, and
// UTF-8, with CP932 when in doubt: bytes that are no valid UTF-8 are CP932; valid UTF-8 is taken as
// UTF-8 only when ICU's charset detector rates it above Shift_JIS and it holds at least one character
// of three bytes or more (every kana and kanji is one). Only two-byte characters, such as CP932's
// half-width kana read as UTF-8 (「ﾃｽ」 would be 「ý」), or plain ASCII, stay CP932.
Encoding detectEncoding(const QByteArray &bytes);

// How the import window names an encoding beside the file name.
QString encodingName(Encoding encoding);

// The lines of the file in the encoding given, or in the detected one (CP932 through iconv, so NEC
// and IBM extensions such as "①" and "㈱" survive). A byte-order mark of the encoding given is
// skipped. Lines end with CR LF, LF or CR; a break at the very end makes no further line. A line
// that cannot be decoded stops the decoding: the lines then are only those before it.
DecodedLines decode(const QByteArray &bytes);
DecodedLines decode(const QByteArray &bytes, Encoding encoding);

// Commas only separate fields; blanks belong to the field. A field that starts with a double quote
// runs to the closing one, a comma inside is text and "" stands for one quote (text after the
// closing quote joins the field). A trailing comma adds an empty field; an empty line has none.
QStringList splitFields(const QString &line);

} // namespace GoodsImportCsv

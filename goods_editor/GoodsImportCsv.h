#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text layer of the goods import file: its encoding, its lines and the fields of a line.
// Nothing here knows the goods columns; GoodsImportReader gives the fields their meaning.
namespace GoodsImportCsv {

enum class Encoding { Utf8Bom, Utf8, Utf16LE, Utf16BE, Cp932 };

struct DecodedLines {
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    int badLine = 0; // the first line (from 1) that could not be decoded; 0 when all could
    QString error() const; // the message for badLine, empty when there is none
};

// A byte-order mark chooses UTF-8 or UTF-16 (LE or BE); without one the file is UTF-8 when all of
// it is valid UTF-8, else CP932 (through iconv, so NEC and IBM extensions such as "①" and "㈱"
// survive). Lines end with CR LF, LF or CR; a break at the very end makes no further line. A line
// that cannot be decoded stops the decoding: `lines` then holds only the lines before it.
DecodedLines decode(const QByteArray &bytes);

// Commas only separate fields; blanks belong to the field. A field that starts with a double quote
// runs to the closing one, a comma inside is text and "" stands for one quote (text after the
// closing quote joins the field). A trailing comma adds an empty field; an empty line has none.
QStringList splitFields(const QString &line);

} // namespace GoodsImportCsv

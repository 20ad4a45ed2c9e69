#include "goods_editor/GoodsImportCsv.h"

#include "shared/QuotedField.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <vector>

namespace GoodsImportCsv {

namespace {

// Splits at CR LF, LF or CR. `Unit` is a byte or a UTF-16 code unit: CR and LF are never part of
// another character in UTF-8, CP932 or UTF-16.
template <typename Unit, typename Emit> void forEachLine(const Unit *data, qsizetype size, Emit &&onLine)
{
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] == Unit('\r') || data[i] == Unit('\n')) {
            if (!onLine(start, i - start))
                return;
            if (data[i] == Unit('\r') && i + 1 < size && data[i + 1] == Unit('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < size)
        onLine(start, size - start);
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

DecodedLines decodeUtf16(const QByteArray &bytes, Encoding encoding)
{
    DecodedLines result;
    result.encoding = encoding;
    const qsizetype units = (bytes.size() - 2) / 2;
    std::vector<char16_t> text(static_cast<size_t>(units));
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i)
        text[size_t(i)] = encoding == Encoding::Utf16LE ? char16_t(raw[2 * i] | raw[2 * i + 1] << 8)
                                                        : char16_t(raw[2 * i] << 8 | raw[2 * i + 1]);
    const bool oddByte = (bytes.size() - 2) % 2 != 0;
    int number = 0;
    forEachLine(text.data(), units, [&](qsizetype start, qsizetype length) {
        ++number;
        const QString line = QString(reinterpret_cast<const QChar *>(text.data() + start), length);
        if (hasLoneSurrogate(line)) {
            result.badLine = number;
            return false;
        }
        result.lines << line;
        return true;
    });
    if (oddByte && result.badLine == 0)
        result.badLine = qMax(1, int(result.lines.size()));
    if (result.badLine != 0)
        result.lines = result.lines.mid(0, result.badLine - 1);
    return result;
}

struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The number (from 1) of the line that holds the byte at `offset`.
int lineAt(const QByteArray &bytes, qsizetype offset)
{
    int number = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n'
            || (bytes.at(i) == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
            ++number;
    }
    return number;
}

DecodedLines decodeUtf8(const QByteArray &bytes, qsizetype skip, Encoding encoding);

// One conversion of the whole file (iconv call by call per line costs ten times as much).
DecodedLines decodeCp932(const QByteArray &bytes)
{
    DecodedLines result;
    result.encoding = Encoding::Cp932;
    std::unique_ptr<void, IconvCloser> cd(iconv_open("UTF-8", "CP932"));
    if (cd.get() == reinterpret_cast<void *>(iconv_t(-1))) {
        cd.release();
        result.badLine = 1;
        return result;
    }
    QByteArray out(
        bytes.size() * 3 + 4, Qt::Uninitialized); // a CP932 character never grows beyond three bytes
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    if (iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) {
        result.badLine = lineAt(bytes, in - bytes.constData());
        // The lines before the bad one, as the caller may show how far the file could be read.
        const QByteArray good = out.left(outPtr - out.constData());
        result.lines = decodeUtf8(good, 0, Encoding::Cp932).lines.mid(0, result.badLine - 1);
        return result;
    }
    out.resize(outPtr - out.constData());
    result.lines = decodeUtf8(out, 0, Encoding::Cp932).lines;
    return result;
}

DecodedLines decodeUtf8(const QByteArray &bytes, qsizetype skip, Encoding encoding)
{
    DecodedLines result;
    result.encoding = encoding;
    int number = 0;
    forEachLine(bytes.constData() + skip, bytes.size() - skip, [&](qsizetype start, qsizetype length) {
        ++number;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = utf8(QByteArrayView(bytes.constData() + skip + start, length));
        if (utf8.hasError()) {
            result.badLine = number;
            return false;
        }
        result.lines << line;
        return true;
    });
    return result;
}

} // namespace

QString DecodedLines::error() const
{
    if (badLine == 0)
        return {};
    return QString::number(badLine)
        + QStringLiteral(
            "行目 文字コードを読み取れません。UTF-8またはShift_JISのファイルを指定してください。");
}

DecodedLines decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(bytes, 3, Encoding::Utf8Bom);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes, Encoding::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes, Encoding::Utf16BE);
    {
        QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = whole(bytes);
        if (!whole.hasError())
            return decodeUtf8(bytes, 0, Encoding::Utf8);
    }
    return decodeCp932(bytes);
}

QStringList splitFields(const QString &line)
{
    QStringList fields;
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        QString field;
        if (line.at(i) == QLatin1Char('"'))
            field = ReadQuotedField(line, i);
        const qsizetype rest = line.indexOf(QLatin1Char(','), i);
        const qsizetype end = rest < 0 ? size : rest;
        field += QStringView(line).mid(i, end - i);
        fields << (field.isNull() ? QString(QLatin1String("")) : field);
        i = end;
        if (i < size) {
            ++i; // the comma
            if (i == size)
                fields << QString(QLatin1String(""));
        }
    }
    return fields;
}

} // namespace GoodsImportCsv

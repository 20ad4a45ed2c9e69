#include "goods_editor/GoodsImportCsv.h"

#include "shared/QuotedField.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <memory>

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

} // namespace

struct Decoder {
    // The lines of UTF-8 bytes from `skip` on; `valid` when all of them are known to be valid.
    static DecodedLines utf8(const QByteArray &bytes, qsizetype skip, Encoding encoding, bool valid)
    {
        DecodedLines result;
        result.encoding = encoding;
        result.m_utf8 = bytes;
        valid = valid || QByteArrayView(bytes).sliced(skip).isValidUtf8();
        int number = 0;
        forEachLine(bytes.constData() + skip, bytes.size() - skip, [&](qsizetype start, qsizetype length) {
            ++number;
            if (!valid && !QByteArrayView(bytes.constData() + skip + start, length).isValidUtf8()) {
                result.badLine = number;
                return false;
            }
            result.m_spans.append({ skip + start, length });
            return true;
        });
        return result;
    }

    static DecodedLines utf16(const QByteArray &bytes, Encoding encoding)
    {
        DecodedLines result;
        result.encoding = encoding;
        const qsizetype units = (bytes.size() - 2) / 2;
        QString text(units, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        const auto *raw = reinterpret_cast<const uchar *>(bytes.constData()) + 2;
        for (qsizetype i = 0; i < units; ++i)
            out[i] = encoding == Encoding::Utf16LE ? char16_t(raw[2 * i] | raw[2 * i + 1] << 8)
                                                   : char16_t(raw[2 * i] << 8 | raw[2 * i + 1]);
        const bool oddByte = (bytes.size() - 2) % 2 != 0;
        int number = 0;
        forEachLine(out, units, [&](qsizetype start, qsizetype length) {
            ++number;
            if (hasLoneSurrogate(QStringView(text).mid(start, length))) {
                result.badLine = number;
                return false;
            }
            result.m_spans.append({ start, length });
            return true;
        });
        if (oddByte && result.badLine == 0)
            result.badLine = qMax(1, int(result.m_spans.size()));
        if (result.badLine != 0)
            result.m_spans.resize(result.badLine - 1);
        result.m_utf16 = std::move(text);
        return result;
    }

    // One conversion of the whole file (iconv call by call per line costs ten times as much).
    static DecodedLines cp932(const QByteArray &bytes)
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
        const bool failed
            = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft) == size_t(-1)
            || inLeft != 0;
        out.truncate(outPtr - out.constData());
        out.squeeze(); // the room for three bytes a character is mostly unused
        result.m_spans = utf8(out, 0, Encoding::Cp932, true).m_spans;
        result.m_utf8 = std::move(out);
        if (failed) {
            // The lines before the bad one, as the caller may show how far the file could be read.
            result.badLine = lineAt(bytes, in - bytes.constData());
            result.m_spans.resize(qMin(result.m_spans.size(), qsizetype(result.badLine - 1)));
        }
        return result;
    }
};

QString DecodedLines::error() const
{
    if (badLine == 0)
        return {};
    return QString::number(badLine)
        + QStringLiteral(
            "行目 文字コードを読み取れません。UTF-8またはShift_JISのファイルを指定してください。");
}

QString DecodedLines::line(qsizetype index) const
{
    if (index < 0 || index >= m_spans.size())
        return {};
    const Span span = m_spans.at(index);
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE)
        return m_utf16.mid(span.start, span.length);
    // Line by line and stateless, as each line stands on its own.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return utf8(QByteArrayView(m_utf8.constData() + span.start, span.length));
}

QStringList DecodedLines::lines() const
{
    QStringList all;
    all.reserve(m_spans.size());
    for (qsizetype i = 0; i < m_spans.size(); ++i)
        all << line(i);
    return all;
}

qsizetype DecodedLines::characters() const
{
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE)
        return m_utf16.size();
    // One UTF-16 unit for every byte that starts a character, two for those beyond the BMP.
    qsizetype units = 0;
    for (const char c : m_utf8) {
        const auto byte = uchar(c);
        units += (byte & 0xC0) != 0x80 ? 1 : 0;
        units += byte >= 0xF0 ? 1 : 0;
    }
    return units;
}

DecodedLines decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Decoder::utf8(bytes, 3, Encoding::Utf8Bom, false);
    if (bytes.startsWith("\xFF\xFE"))
        return Decoder::utf16(bytes, Encoding::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return Decoder::utf16(bytes, Encoding::Utf16BE);
    if (QByteArrayView(bytes).isValidUtf8())
        return Decoder::utf8(bytes, 0, Encoding::Utf8, true);
    return Decoder::cp932(bytes);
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

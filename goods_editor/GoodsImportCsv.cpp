/*
 * Turns the raw bytes of an import file into text lines, and a line into its fields. A file passes
 * through in a fixed order: its encoding is detected or given, one routine of Decoder per encoding
 * family fills a DecodedLines, and the text of a line is made when it is asked for. Lines are held
 * as offsets and lengths into one buffer, counted in bytes for UTF-8 and CP932 and in code units
 * for UTF-16, so buffer, spans and encoding must always be set together. Splitting into fields is
 * independent of this and works on decoded text alone.
 */
#include "goods_editor/GoodsImportCsv.h"

#include "shared/QuotedField.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <unicode/ucsdet.h>

namespace GoodsImportCsv {

namespace {

// Splits at CR LF, LF or CR. `Unit` is a byte or a UTF-16 code unit: CR and LF are never part of
// another character in UTF-8, CP932 or UTF-16.
template <typename Unit, typename Emit> void forEachLine(const Unit *data, qsizetype size, Emit &&onLine)
{
    // Calls onLine with the offset and length of each line, without its break, and stops as soon
    // as onLine returns false. "a\r\nb" gives (0, 1) and (3, 1); "a\n\nb" also gives the empty
    // line between, as (2, 0).
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        if (data[i] == Unit('\r') || data[i] == Unit('\n')) {
            if (!onLine(start, i - start))
                return;
            // CR LF is one break: without this step the LF would end a further, empty line and
            // shift every later line number.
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
    // A high surrogate must be followed at once by a low one, and the pair is stepped over
    // together; a low one met on its own is therefore always unpaired.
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

// Lets a unique_ptr<void> own the iconv handle, so that it is closed on each way out of the
// conversion.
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
        // The whole buffer is tested in one go first; only when that fails is each line tested, to
        // find the first bad one.
        valid = valid || QByteArrayView(bytes).sliced(skip).isValidUtf8();
        int number = 0;
        forEachLine(bytes.constData() + skip, bytes.size() - skip, [&](qsizetype start, qsizetype length) {
            ++number;
            if (!valid && !QByteArrayView(bytes.constData() + skip + start, length).isValidUtf8()) {
                result.badLine = number;
                return false;
            }
            // forEachLine counts from behind the byte-order mark while line() counts from the
            // start of the buffer, so skip is added back.
            result.m_spans.append({ skip + start, length });
            return true;
        });
        return result;
    }

    static DecodedLines utf16(const QByteArray &bytes, qsizetype skip, Encoding encoding)
    {
        DecodedLines result;
        result.encoding = encoding;
        const qsizetype units = (bytes.size() - skip) / 2;
        QString text(units, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        const auto *raw = reinterpret_cast<const uchar *>(bytes.constData()) + skip;
        // The units are put together byte by byte, so the result doesn't depend on the byte order
        // of the machine. The bytes 42 30 read as LE give 0x3042. They are taken as uchar because
        // a negative char would spread its sign bits over the upper byte.
        for (qsizetype i = 0; i < units; ++i)
            out[i] = encoding == Encoding::Utf16LE ? char16_t(raw[2 * i] | raw[2 * i + 1] << 8)
                                                   : char16_t(raw[2 * i] << 8 | raw[2 * i + 1]);
        const bool oddByte = (bytes.size() - skip) % 2 != 0;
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
        // iconv_open reports failure as -1, not as null, so the pointer would still call
        // iconv_close on it; release() prevents that.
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
        // One call is enough because the output buffer can't run full. On a bad or cut-off
        // character iconv stops with `in` at that character, and the line number below is worked
        // out from there.
        const bool failed
            = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft) == size_t(-1)
            || inLeft != 0;
        out.truncate(outPtr - out.constData());
        out.squeeze(); // the room for three bytes a character is mostly unused
        // iconv has just written this UTF-8, so it isn't validated again. The spans are offsets,
        // not pointers, and stay right when `out` is moved into the result.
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
    // An index outside the lines gives a null string, not an error.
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
    // Bytes of the form 10xxxxxx continue a character and count nothing. "aあ" followed by a
    // four-byte character is 8 bytes and 1 + 1 + 2 = 4 units. The whole buffer is counted, a
    // byte-order mark included, so the figure serves as an upper limit for the text of the lines.
    for (const char c : m_utf8) {
        const auto byte = uchar(c);
        units += (byte & 0xC0) != 0x80 ? 1 : 0;
        units += byte >= 0xF0 ? 1 : 0;
    }
    return units;
}

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool isValidCp932(const QByteArray &bytes)
{
    // Converts only to see whether it works: the output goes to a small buffer that is overwritten
    // in each round, so memory use doesn't grow with the file.
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return false;
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char out[4096];
    bool valid = true;
    while (inLeft > 0 && valid) {
        char *outPtr = out;
        size_t outLeft = sizeof out;
        // E2BIG only means that the 4096 bytes are full; `in` and `inLeft` have moved on and the
        // next round continues there. Any other error means a character that is invalid or cut off
        // at the end.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) && errno != E2BIG)
            valid = false;
    }
    iconv_close(cd);
    return valid;
}

bool hasLongUtf8Character(const QByteArray &bytes)
{
    // Expects valid UTF-8, where a byte from 0xE0 up can only be the first of a three- or
    // four-byte character.
    for (const char c : bytes)
        if (uchar(c) >= 0xE0)
            return true;
    return false;
}

// The first lines of a large file say as much as all of them; the sample ends at a line break, so
// that no character is cut.
QByteArray detectorSample(const QByteArray &bytes)
{
    constexpr qsizetype kSample = 1 << 20;
    if (bytes.size() <= kSample)
        return bytes;
    // The search runs backwards from the size limit, so the sample is at most one byte longer than
    // 1,048,576 and its size fits the int32_t that ICU takes.
    const qsizetype end = bytes.lastIndexOf('\n', kSample);
    return bytes.left(end > 0 ? end + 1 : kSample);
}

// ICU's confidence (0 to 100) for UTF-8 and for Shift_JIS; 0 for one it does not name.
std::pair<int, int> detectorConfidence(const QByteArray &whole)
{
    const QByteArray bytes = detectorSample(whole);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status))
        return { 0, 0 };
    // ICU keeps a pointer to the text instead of a copy, so `bytes` has to live until the matches
    // have been read. The matches belong to the detector and aren't freed here.
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    int32_t found = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector.get(), &found, &status);
    int utf8 = 0;
    int sjis = 0;
    // A failed detection skips the loop and leaves both values at 0, which detectEncoding treats
    // as a tie.
    for (int32_t i = 0; U_SUCCESS(status) && i < found; ++i) {
        const char *name = ucsdet_getName(matches[i], &status);
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (U_FAILURE(status) || !name)
            break;
        if (std::strcmp(name, "UTF-8") == 0)
            utf8 = qMax(utf8, confidence);
        else if (std::strcmp(name, "Shift_JIS") == 0)
            sjis = qMax(sjis, confidence);
    }
    return { utf8, sjis };
}

} // namespace

Encoding detectEncoding(const QByteArray &bytes)
{
    // The order matters: a mark settles the question before the content is looked at, and the
    // detector, the costliest guess, runs only on valid UTF-8 with long characters.
    if (bytes.startsWith(kUtf8Bom))
        return Encoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    if (!QByteArrayView(bytes).isValidUtf8())
        return Encoding::Cp932;
    if (hasLongUtf8Character(bytes)) {
        const auto [utf8, sjis] = detectorConfidence(bytes);
        // A tie isn't enough: with 10 against 10 the CP932 test below decides.
        if (utf8 > sjis)
            return Encoding::Utf8;
    }
    // Valid UTF-8 that CP932 cannot read is UTF-8 after all.
    return isValidCp932(bytes) ? Encoding::Cp932 : Encoding::Utf8;
}

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM付き)");
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    case Encoding::Cp932:
        break;
    }
    return QStringLiteral("Shift_JIS (CP932)");
}

DecodedLines decode(const QByteArray &bytes)
{
    return decode(bytes, detectEncoding(bytes));
}

DecodedLines decode(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom:
    case Encoding::Utf8: {
        // The mark alone decides which of the two UTF-8 values is reported: a file without one
        // comes back as Utf8 even if Utf8Bom was asked for.
        const qsizetype skip = bytes.startsWith(kUtf8Bom) ? 3 : 0;
        return Decoder::utf8(bytes, skip, skip ? Encoding::Utf8Bom : Encoding::Utf8, false);
    }
    case Encoding::Utf16LE:
        return Decoder::utf16(bytes, bytes.startsWith("\xFF\xFE") ? 2 : 0, encoding);
    case Encoding::Utf16BE:
        return Decoder::utf16(bytes, bytes.startsWith("\xFE\xFF") ? 2 : 0, encoding);
    case Encoding::Cp932:
        break;
    }
    return Decoder::cp932(bytes);
}

QStringList splitFields(const QString &line)
{
    QStringList fields;
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        QString field;
        // Only a quote at the very start of a field opens a quoted part. The comma is then
        // searched for from where ReadQuotedField leaves `i`, so that `"b,c"d` becomes the single
        // field b,cd.
        if (line.at(i) == QLatin1Char('"'))
            field = ReadQuotedField(line, i);
        const qsizetype rest = line.indexOf(QLatin1Char(','), i);
        const qsizetype end = rest < 0 ? size : rest;
        field += QStringView(line).mid(i, end - i);
        // An empty field is stored as an empty string that isn't null.
        fields << (field.isNull() ? QString(QLatin1String("")) : field);
        i = end;
        if (i < size) {
            ++i; // the comma
            // After a trailing comma the loop would end without a field for the empty rest: "a,"
            // has to give two fields, "a" and "".
            if (i == size)
                fields << QString(QLatin1String(""));
        }
    }
    return fields;
}

} // namespace GoodsImportCsv

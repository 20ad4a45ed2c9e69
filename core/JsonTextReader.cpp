/*
 * Parses a whole JSON text by recursive descent into a tree of JsonTextValue. parse() decodes the
 * bytes and hands the text to a Parser, whose methods share one read position and move it past
 * what they accept. A false from any of them ends the whole parse, so a partly filled value never
 * leaves parse(). Numbers are checked for their form but kept as text, so long digit strings lose
 * nothing.
 */
#include "core/JsonTextReader.h"

namespace {

// Bounds the recursion, so deeply nested input is refused before it can exhaust the stack. The
// outermost value has depth 0, so 65 nested arrays still pass if the innermost is empty.
constexpr int kMaxDepth = 64;

// One Parser reads one text once; the position only moves forward, and no method restores it after
// a failure.
class Parser {
public:
    explicit Parser(const QString &text)
        : m_s(text)
    {
    }

    bool parseDocument(JsonTextValue &out)
    {
        skipSpace();
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        // Anything but white space after the value refuses the text, such as a second value.
        return m_pos == m_s.size();
    }

private:
    // At the end this gives the null character, which equals none of the characters the callers
    // look for, so they need no end test of their own.
    QChar peek() const { return m_pos < m_s.size() ? m_s.at(m_pos) : QChar(); }
    bool atEnd() const { return m_pos >= m_s.size(); }

    void skipSpace()
    {
        while (!atEnd()) {
            const char16_t c = m_s.at(m_pos).unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // Moves on only after a full match. What follows the word is left to the caller: in "truex"
    // the x is refused as neither separator nor end.
    bool literal(const char *word)
    {
        const QLatin1String w(word);
        if (m_s.mid(m_pos, w.size()) != w)
            return false;
        m_pos += w.size();
        return true;
    }

    bool parseValue(JsonTextValue &out, int depth)
    {
        // An empty text, or one that breaks off where a value is due, ends here.
        if (depth > kMaxDepth || atEnd())
            return false;
        const char16_t c = peek().unicode();
        if (c == '{')
            return parseObject(out, depth);
        if (c == '[')
            return parseArray(out, depth);
        if (c == '"') {
            out.type = JsonTextValue::Type::String;
            return parseString(out.text);
        }
        // A word that only begins like a literal falls through to parseNumber(), which refuses it
        // for having no digit.
        if (c == 't' && literal("true")) {
            out.type = JsonTextValue::Type::Bool;
            out.text = QStringLiteral("true");
            return true;
        }
        if (c == 'f' && literal("false")) {
            out.type = JsonTextValue::Type::Bool;
            out.text = QStringLiteral("false");
            return true;
        }
        if (c == 'n' && literal("null")) {
            out.type = JsonTextValue::Type::Null;
            return true;
        }
        return parseNumber(out);
    }

    // Takes a run of ASCII digits and fails on an empty run, which is what refuses "1." and "1e".
    bool digits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek().unicode() >= '0' && peek().unicode() <= '9')
            ++m_pos;
        return m_pos > start;
    }

    // Walks over sign, integer part, fraction and exponent in turn, then keeps the span as
    // written: "-0.50e+3" stays exactly that text and is not converted.
    bool parseNumber(JsonTextValue &out)
    {
        const qsizetype start = m_pos;
        if (peek() == QLatin1Char('-'))
            ++m_pos;
        // A leading zero stands alone. For "012" the number ends after the 0, and the caller then
        // refuses the 1.
        if (peek() == QLatin1Char('0'))
            ++m_pos;
        else if (!digits())
            return false;
        if (peek() == QLatin1Char('.')) {
            ++m_pos;
            if (!digits())
                return false;
        }
        if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
            ++m_pos;
            if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))
                ++m_pos;
            if (!digits())
                return false;
        }
        out.type = JsonTextValue::Type::Number;
        out.text = m_s.mid(start, m_pos - start);
        return true;
    }

    bool hex4(char16_t &unit)
    {
        if (m_pos + 4 > m_s.size())
            return false;
        bool ok = false;
        unit = static_cast<char16_t>(m_s.mid(m_pos, 4).toUInt(&ok, 16));
        // toUInt() alone would also take forms such as a "0x" prefix, so each of the four
        // characters must be a hex digit itself.
        for (qsizetype i = m_pos; i < m_pos + 4; ++i) {
            const char16_t h = m_s.at(i).unicode();
            const bool hex = (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
            if (!hex)
                return false;
        }
        m_pos += 4;
        return ok;
    }

    // Expects the position on the opening quote and leaves it after the closing one, with the
    // escapes already resolved in out. Text that ends before the closing quote is refused.
    bool parseString(QString &out)
    {
        ++m_pos; // opening quote
        out.clear();
        while (!atEnd()) {
            const QChar c = m_s.at(m_pos++);
            if (c == QLatin1Char('"'))
                return true;
            // JSON allows control characters in a string only as escapes, so a raw line break or
            // tab is refused.
            if (c.unicode() < 0x20)
                return false;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (atEnd())
                return false;
            const char16_t e = m_s.at(m_pos++).unicode();
            switch (e) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                char16_t unit = 0;
                if (!hex4(unit))
                    return false;
                out += QChar(unit);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool parseArray(JsonTextValue &out, int depth)
    {
        ++m_pos;
        out.type = JsonTextValue::Type::Array;
        skipSpace();
        // The empty array is handled before the loop, because the loop demands a value each time
        // round; that is also why "[1,]" is refused.
        if (peek() == QLatin1Char(']')) {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonTextValue element;
            if (!parseValue(element, depth + 1))
                return false;
            out.elements.push_back(std::move(element));
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++m_pos;
                continue;
            }
            if (peek() == QLatin1Char(']')) {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool parseObject(JsonTextValue &out, int depth)
    {
        ++m_pos;
        out.type = JsonTextValue::Type::Object;
        skipSpace();
        if (peek() == QLatin1Char('}')) {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            // A name is due at the start and after each comma, so a trailing comma before the
            // closing brace fails here.
            if (peek() != QLatin1Char('"'))
                return false;
            QString name;
            if (!parseString(name))
                return false;
            skipSpace();
            if (peek() != QLatin1Char(':'))
                return false;
            ++m_pos;
            skipSpace();
            JsonTextValue value;
            if (!parseValue(value, depth + 1))
                return false;
            // Repeated names are all kept in the order read; member() chooses among them.
            out.members.emplace_back(std::move(name), std::move(value));
            skipSpace();
            if (peek() == QLatin1Char(',')) {
                ++m_pos;
                continue;
            }
            if (peek() == QLatin1Char('}')) {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    // Only a reference: the text must outlive the parser.
    const QString &m_s;
    qsizetype m_pos = 0;
};

} // namespace

const JsonTextValue *JsonTextValue::member(const QString &name) const
{
    // Searched from the back so that the last of several equal names wins. The pointer leads into
    // members and holds only while that vector is unchanged. A value that is no object has no
    // members and gives nullptr.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->first == name)
            return &it->second;
    }
    return nullptr;
}

std::optional<JsonTextValue> JsonTextReader::parse(const QByteArray &utf8)
{
    QByteArray bytes = utf8;
    // The byte order mark is no JSON white space, so it is taken off before parsing.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    JsonTextValue value;
    if (!Parser(text).parseDocument(value))
        return std::nullopt;
    return value;
}

/*
 * Builds JSON text by appending, with a stack of flags that tells where commas belong. Each begin
 * call pushes a flag and its end call pops it, so calls must be paired and properly nested; ending
 * more than was begun is undefined.
 */
#include "core/JsonTextWriter.h"

void JsonTextWriter::separate()
{
    // Outside any object or array there is nothing to separate.
    if (m_hasElement.empty())
        return;
    if (m_hasElement.back())
        m_text += ',';
    m_hasElement.back() = true;
}

void JsonTextWriter::writeName(const QString &name)
{
    separate();
    // A null name writes the bare value, as array elements need; an empty but non-null name is
    // written as "".
    if (!name.isNull()) {
        m_text += quoted(name, m_characters);
        m_text += ':';
    }
}

void JsonTextWriter::beginObject()
{
    separate();
    m_text += '{';
    // Pushed after separate(), which had to mark the element in the enclosing level.
    m_hasElement.push_back(false);
}

void JsonTextWriter::endObject()
{
    m_text += '}';
    m_hasElement.pop_back();
}

void JsonTextWriter::beginArray(const QString &name)
{
    writeName(name);
    m_text += '[';
    m_hasElement.push_back(false);
}

void JsonTextWriter::endArray()
{
    m_text += ']';
    m_hasElement.pop_back();
}

void JsonTextWriter::addString(const QString &name, const QString &value)
{
    writeName(name);
    m_text += quoted(value, m_characters);
}

QByteArray JsonTextWriter::quoted(const QString &value, Characters characters)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        // The receiving service expects the solidus escaped as well.
        case '/':
            out += QLatin1String("\\/");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() > 0x7F && characters == Characters::Ascii))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out.toUtf8();
}

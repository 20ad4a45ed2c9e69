#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Writes compact JSON in the order the members are added (QJsonDocument would sort them). Only
// objects, arrays and string values: the purchase-record document and the key file hold nothing else.
class JsonTextWriter {
public:
    enum class Characters {
        Utf8, // every character above the control range is written as itself
        Ascii, // every character above 127 becomes \uXXXX (per UTF-16 unit), so the text is plain ASCII
    };

    explicit JsonTextWriter(Characters characters = Characters::Utf8)
        : m_characters(characters)
    {
    }

    void beginObject();
    void endObject();
    void beginArray(const QString &name);
    void endArray();
    void addString(const QString &name, const QString &value);

    // The text written so far, UTF-8.
    QByteArray text() const { return m_text; }

    // A JSON string literal of the value, quotes included: '"', '\' and '/' get a reverse solidus,
    // the five short control escapes are used, other control characters become \u00XX so the text
    // stays valid JSON, and every other character is written as itself (Utf8) or, above 127, as
    // \uXXXX (Ascii).
    static QByteArray quoted(const QString &value, Characters characters = Characters::Utf8);

private:
    void separate();
    void writeName(const QString &name);

    Characters m_characters;
    QByteArray m_text;
    // One entry per open object or array: whether it holds an element yet.
    std::vector<bool> m_hasElement;
};

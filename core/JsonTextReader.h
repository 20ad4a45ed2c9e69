#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// One parsed JSON value that keeps a number's text as written (QJsonDocument turns numbers into
// doubles, which would change a long receipt number).
struct JsonTextValue {
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    // A string's content, a number's text, "true" or "false".
    QString text;
    std::vector<JsonTextValue> elements;
    std::vector<std::pair<QString, JsonTextValue>> members;

    bool isObject() const { return type == Type::Object; }
    bool isArray() const { return type == Type::Array; }
    // The member of that name (the last one when the name repeats), nullptr when absent.
    const JsonTextValue *member(const QString &name) const;
};

class JsonTextReader {
public:
    // The value of a whole JSON text (RFC 8259), nothing when the text is not JSON.
    static std::optional<JsonTextValue> parse(const QByteArray &utf8);
};

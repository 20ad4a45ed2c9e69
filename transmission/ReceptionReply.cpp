/*
 * Reads the service's reply body into a ReceptionReply without throwing for content it did not
 * expect. parse lists the expected header members, fills in their values from the JSON object,
 * then walks the details array. Each problem adds a line to defects and reading goes on where it
 * can, so a caller has to look at defects as well as at the values.
 */
#include "transmission/ReceptionReply.h"

#include "core/JsonTextReader.h"

#include <QRegularExpression>

namespace {

struct MemberColumn {
    const char *name;
    const char *column;
    int width;
};

// The order here becomes the order of reply.members. The width is only passed on; parse does not
// compare it with the length of a value.
constexpr MemberColumn kMembers[] = {
    { "senderId", "SENDERID", 21 },
    { "senderIdType", "SENDERIDTYPE", 1 },
    { "sendNo", "SENDNO", 17 },
    { "proceduresId", "PROCEDURESID", 1 },
    { "version", "VERSION_", 3 },
    { "checkDate", "CHECKDATE", 14 },
    { "result", "RESULT", 2 },
    { "receiveNo", "RECEIVENO", 20 },
};

// The text of a string's content or of a number as written; nothing for other kinds.
std::optional<QString> textOf(const JsonTextValue &value)
{
    // A Bool passes as text too and is not reported as a defect; objects, arrays and null give
    // nothing.
    switch (value.type) {
    case JsonTextValue::Type::String:
    case JsonTextValue::Type::Number:
    case JsonTextValue::Type::Bool:
        return value.text;
    default:
        return std::nullopt;
    }
}

} // namespace

ReceptionReply ReceptionReply::parse(const QByteArray &body)
{
    ReceptionReply reply;
    // Done before the body is parsed, so that even an unreadable reply carries the full list, each
    // member without a value.
    for (const MemberColumn &column : kMembers)
        reply.members.append(
            { QString::fromLatin1(column.name), QString::fromLatin1(column.column), column.width, {} });

    const std::optional<JsonTextValue> document = JsonTextReader::parse(body);
    if (!document) {
        reply.defects << QStringLiteral("応答の本文が JSON ではありません");
        return reply;
    }
    if (!document->isObject()) {
        reply.defects << QStringLiteral("応答の本文が JSON オブジェクトではありません");
        return reply;
    }
    reply.isObject = true;

    for (Member &member : reply.members) {
        const JsonTextValue *value = document->member(member.name);
        if (!value) {
            reply.defects << QStringLiteral("応答に %1 がありません").arg(member.name);
            continue;
        }
        member.value = textOf(*value);
        if (!member.value)
            reply.defects << QStringLiteral("応答の %1 が文字列でも数値でもありません").arg(member.name);
    }
    // Runs after the values are filled in. The comparison is exact, so "ok" or a missing result
    // leaves resultOk false.
    for (const Member &member : std::as_const(reply.members)) {
        if (member.name == QLatin1String("result"))
            reply.resultOk = member.value && *member.value == QLatin1String("OK");
    }

    const JsonTextValue *details = document->member(QStringLiteral("details"));
    if (!details || !details->isArray()) {
        reply.defects << (details ? QStringLiteral("応答の details が配列ではありません")
                                  : QStringLiteral("応答に details がありません"));
        return reply;
    }
    // toInt alone would also accept " 5" or "+5"; the pattern refuses both.
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    for (std::size_t i = 0; i < details->elements.size(); ++i) {
        const JsonTextValue &element = details->elements[i];
        const QString where = QStringLiteral("応答の details[%1]").arg(i);
        if (!element.isObject()) {
            reply.defects << where + QStringLiteral(" がオブジェクトではありません");
            continue;
        }
        Detail detail;
        const JsonTextValue *detailNo = element.member(QStringLiteral("detailNo"));
        const std::optional<QString> numberText = detailNo ? textOf(*detailNo) : std::nullopt;
        // Stays false when the pattern does not match and also when toInt overflows: 99999999999
        // matches the pattern but does not fit an int, so it is reported as a defect.
        bool ok = false;
        const int number
            = numberText && wholeNumber.match(*numberText).hasMatch() ? numberText->toInt(&ok) : 0;
        if (ok)
            detail.detailNo = number;
        else
            reply.defects << where + QStringLiteral(" の detailNo が整数ではありません");
        const JsonTextValue *errorCode = element.member(QStringLiteral("errorCode"));
        detail.errorCode = errorCode ? textOf(*errorCode) : std::nullopt;
        if (!detail.errorCode)
            reply.defects << where + QStringLiteral(" に errorCode がありません");
        else if (detail.errorCode->startsWith(QLatin1Char('W')))
            reply.hasWarning = true;
        // An entry lacking its number or code is still kept. Only elements that are not objects
        // are skipped, so details can be shorter than the array, and the index in a defect is the
        // position in the array.
        reply.details.append(detail);
    }
    return reply;
}

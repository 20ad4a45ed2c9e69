/*
 * Turns a scanned token into visitor fields, letting none of its payload through until the
 * signature has verified. The header part yields a key id, which picks a PEM key from the loaded
 * key text, with one download and a second lookup when the first finds nothing. The signature is
 * then checked, the payload decoded and its expiry compared with the clock, and the fields are
 * filled one after another. The helpers report trouble by throwing, and read() turns that into an
 * error message, so its steps run straight down and stop at the first failure.
 */
#include "capture/VisitJapanQR.h"

#include "capture/JoseKeys.h"
#include "capture/NationCodes.h"
#include "core/JsonTextReader.h"

namespace {

// Thrown by fail() and caught in read(), so a helper that can call fail() must run inside that try
// block.
struct ReadFailure {
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw ReadFailure { message };
}

// The JSON object a base64url part holds; nothing when it holds anything else.
std::optional<JsonTextValue> decodedObject(const QString &part)
{
    const std::optional<QByteArray> bytes = JoseKeys::base64UrlDecode(part);
    if (!bytes)
        return std::nullopt;
    std::optional<JsonTextValue> value = JsonTextReader::parse(*bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

// Absent members and unusable ones get different messages. A text over maxLength fails rather than
// being cut: a four-character nation against a limit of 3 is unreadable. A negative maxLength
// means no limit.
QString textMember(const JsonTextValue &object, const QString &name, int maxLength = -1)
{
    const JsonTextValue *value = object.member(name);
    if (!value)
        fail(VisitJapanQRReader::missing(name));
    if (value->type != JsonTextValue::Type::String || (maxLength >= 0 && value->text.size() > maxLength))
        fail(VisitJapanQRReader::unreadable(name));
    return value->text;
}

qint64 integerMember(const JsonTextValue &object, const QString &name)
{
    const JsonTextValue *value = object.member(name);
    if (!value)
        fail(VisitJapanQRReader::missing(name));
    bool ok = false;
    // A number written as a JSON string leaves ok false as well, so it is refused like a fraction.
    const qint64 number = value->type == JsonTextValue::Type::Number ? value->text.toLongLong(&ok) : 0;
    if (!ok) // a fraction, an exponent or a number beyond 64 bits
        fail(VisitJapanQRReader::unreadable(name));
    return number;
}

// Compares with ASCII '0' to '9' because QChar::isDigit() would also accept digits of other
// scripts, such as full-width ones.
bool eightDigits(const QString &text)
{
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// YYYYMMDD; an invalid date when the text is not such a date.
QDate dateOf(const QString &text)
{
    if (!eightDigits(text))
        return QDate();
    // QDate itself rejects impossible dates: "20250230" gives an invalid one.
    return QDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
}

// The key's PEM text for the key id in the key file's text; nothing when the text is not a JSON object.
std::optional<QString> pemFor(const QString &secret, const QString &kid)
{
    const std::optional<JsonTextValue> keys = JsonTextReader::parse(secret.toUtf8());
    if (!keys || !keys->isObject())
        return std::nullopt;
    const JsonTextValue *pem = keys->member(kid);
    // An empty string means the set was readable but holds no text for this id, while nullopt
    // means the set itself was unreadable. read() relies on the difference for keyCheckWarning.
    return pem && pem->type == JsonTextValue::Type::String ? pem->text : QString();
}

} // namespace

// An empty `now` is replaced here, so read() can call m_now without a test; the other two may stay
// empty and are tested before each call.
VisitJapanQRReader::VisitJapanQRReader(
    std::function<QString()> secret, std::function<void()> downloadKeys, std::function<QDateTime()> now)
    : m_secret(std::move(secret))
    , m_downloadKeys(std::move(downloadKeys))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
}

VisitJapanQRResult VisitJapanQRReader::read(const QString &code) const
{
    VisitJapanQRResult result;
    try {
        // For "a.b.c" the dots are at 1 and 3, giving header "a" and payload "b". Without a second
        // dot the payload stays empty and the read ends with kNoKey.
        const qsizetype firstDot = code.indexOf(QLatin1Char('.'));
        const qsizetype secondDot = firstDot < 0 ? -1 : code.indexOf(QLatin1Char('.'), firstDot + 1);
        const QString header = firstDot < 0 ? QString() : code.left(firstDot);
        const QString payload = secondDot < 0 ? QString() : code.mid(firstDot + 1, secondDot - firstDot - 1);

        QString pem;
        if (!header.isEmpty()) {
            const std::optional<JsonTextValue> headerObject = decodedObject(header);
            if (!headerObject)
                fail(kHeader);
            const QString kid = textMember(*headerObject, QStringLiteral("kid"));
            std::optional<QString> found = pemFor(m_secret ? m_secret() : QString(), kid);
            if (!found || found->isEmpty()) {
                // A key id the loaded set lacks: the service may have added a key since.
                if (m_downloadKeys)
                    m_downloadKeys();
                result.downloads = 1;
                // The key text is fetched again because the download may have changed it. A set
                // that still lacks the id raises no warning here and ends at kNoKey below.
                found = pemFor(m_secret ? m_secret() : QString(), kid);
                result.keyCheckWarning = !found.has_value();
            }
            pem = found.value_or(QString());
        }
        if (header.isEmpty() || payload.isEmpty() || pem.isEmpty())
            fail(kNoKey);
        if (!VerifyQRSignature(pem, code))
            fail(kSignature);

        const std::optional<JsonTextValue> data = decodedObject(payload);
        if (!data)
            fail(kPayload);
        // Taken once, so the token's expiry and the stay's end are judged against the same moment.
        const QDateTime now = m_now();
        // 64 bits: a 32-bit "exp" would end in 2038. An expiry at this very second still passes.
        if (integerMember(*data, QStringLiteral("exp")) < now.toSecsSinceEpoch())
            fail(kExpired);

        result.name = textMember(*data, QStringLiteral("name"), kNameLength);
        result.nation = ConvertNationCode(textMember(*data, QStringLiteral("nation"), kNationLength));

        const QString birth = textMember(*data, QStringLiteral("birth"));
        QDate birthDate;
        // The order of these tests matters: "19850000" also ends in "00" and would reach the
        // day-only case with month 0, an invalid date. Here it becomes 1 January 1985, while
        // "19850700" becomes 1 July 1985.
        if (birth == QLatin1String("99999999")) {
            birthDate = QDate(1900, 1, 1);
            result.birthCaution = kBirthUnknown;
        } else if (eightDigits(birth) && birth.mid(4, 4) == QLatin1String("0000")) {
            birthDate = QDate(birth.left(4).toInt(), 1, 1);
            result.birthCaution = kBirthMonthDayUnknown;
        } else if (eightDigits(birth) && birth.mid(6, 2) == QLatin1String("00")) {
            birthDate = QDate(birth.left(4).toInt(), birth.mid(4, 2).toInt(), 1);
            result.birthCaution = kBirthDayUnknown;
        } else {
            birthDate = dateOf(birth);
        }
        if (!birthDate.isValid()) {
            // "19851300" has set the day-unknown caution before month 13 proves invalid, so the
            // caution is dropped and only the error remains.
            result.birthCaution.clear();
            fail(kBirth);
        }
        result.birthDate = birthDate;

        result.docType = textMember(*data, QStringLiteral("docType"));
        result.passportNo = textMember(*data, QStringLiteral("passportNo"), kPassportNoLength);
        result.status = textMember(*data, QStringLiteral("status"), kStatusLength);

        // Partly known dates are not accepted here: "20250500" has day 0 and fails.
        const QDate landDate = dateOf(textMember(*data, QStringLiteral("landDate")));
        if (!landDate.isValid())
            fail(kLandDate);
        result.landDate = landDate;

        const QDate stayEnd = dateOf(textMember(*data, QStringLiteral("expirationDate")));
        if (!stayEnd.isValid())
            fail(kStayDate);
        result.stayExpired = QDateTime(stayEnd, QTime(0, 0)) < now;
        result.ok = true;
    } catch (const ReadFailure &failure) {
        result.ok = false;
        result.error = failure.message;
    }
    return result;
}

// Returns false for malformed tokens instead of throwing, so it can be called outside read(). The
// signature covers the first two parts in their encoded form, joined by the dot, so they are
// passed on as received and not decoded and encoded again.
bool VisitJapanQRReader::VerifyQRSignature(const QString &pem, const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    const std::optional<JsonTextValue> header = decodedObject(parts.at(0));
    const std::optional<QByteArray> signature = JoseKeys::base64UrlDecode(parts.at(2));
    if (!header || !signature)
        return false;
    const JsonTextValue *alg = header->member(QStringLiteral("alg"));
    if (!alg || alg->type != JsonTextValue::Type::String)
        return false;
    const QByteArray signingInput = (parts.at(0) + QLatin1Char('.') + parts.at(1)).toUtf8();
    return JoseKeys::verify(pem, alg->text, signingInput, *signature);
}

int VisitJapanQRReader::docTypeIndex(const QStringList &items, const QString &docType)
{
    // An empty type must stop here, since startsWith() is true for an empty string and the first
    // item would be chosen.
    if (docType.size() != 1)
        return -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(docType))
            return int(i);
    return -1;
}

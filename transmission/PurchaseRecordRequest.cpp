/*
 * Turns one purchase record into the JSON text to be posted. The build overload taking a
 * PurchaseRecord hands its parts to the main build, which compares the sender id before it writes
 * anything, then adds the header members and the goods rows. Both kinds of row are read through
 * Row, which turns a column's QVariant into the text to send. Errors leave as exceptions, so a
 * caller gets either the whole document or none.
 */
#include "transmission/PurchaseRecordRequest.h"

#include "shared/TextHelpers.h"

#include "core/JsonTextWriter.h"
#include "shared/AppError.h"
#include "transmission/ESenderIDError.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

namespace {

// The same wording as SendResult::text gives for SenderIdMismatch; the two have to be changed
// together.
const QString kSenderIdMismatch = QStringLiteral("エラー（送信者識別符号:登録時と相違）");

// Read access to one database row by column name. It holds a reference to the map, not a copy, so
// the map must outlive the Row.
class Row {
public:
    explicit Row(const QVariantMap &values)
        : m_values(values)
    {
    }

    // Tries the exact name first, then scans without regard to case, so a row keyed "serial" still
    // answers to "SERIAL". A column that is absent raises AppError, while one that is present but
    // NULL comes back as a null QVariant for the caller to handle.
    QVariant value(const char *column) const
    {
        const QString name = QString::fromLatin1(column);
        auto it = m_values.constFind(name);
        if (it == m_values.constEnd()) {
            for (auto other = m_values.constBegin(); other != m_values.constEnd(); ++other) {
                if (other.key().compare(name, Qt::CaseInsensitive) == 0)
                    return other.value();
            }
            throw AppError(QStringLiteral("送信データの列 %1 がありません").arg(name));
        }
        return it.value();
    }

    QString raw(const char *column) const
    {
        const QVariant v = value(column);
        return v.isNull() ? QString() : v.toString();
    }

    QString trimmed(const char *column) const { return PurchaseRecordRequest::trimmedRight(raw(column)); }

    // NULL gives empty text, not "0", so a missing amount stays distinguishable from zero.
    QString decimal(const char *column) const
    {
        const QVariant v = value(column);
        if (v.isNull())
            return QString();
        switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // A whole value is printed as an integer, so 1500.0 gives "1500". Others use the
            // shortest digits that read back to the same double, without an exponent: 12.5 gives
            // "12.5".
            if (d == static_cast<double>(static_cast<qlonglong>(d)))
                return QString::number(static_cast<qlonglong>(d));
            return QString::number(d, 'f', QLocale::FloatingPointShortest);
        }
        case QMetaType::QString:
        case QMetaType::QByteArray:
            // Text keeps the digits it was stored with and loses only the blanks at both ends: "
            // 12.50" gives "12.50".
            return v.toString().trimmed();
        default:
            return QString::number(v.toLongLong());
        }
    }

    // Takes a QDateTime, a QDate or ISO text, so 2024-03-05 gives "20240305". NULL gives empty
    // text, but text that is blank or no date is not NULL and raises AppError.
    QString date(const char *column) const
    {
        const QVariant v = value(column);
        if (v.isNull())
            return QString();
        QDate d;
        if (v.metaType().id() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (v.metaType().id() == QMetaType::QDate)
            d = v.toDate();
        else
            d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!d.isValid())
            throw AppError(
                QStringLiteral("送信データの列 %1 の日付が不正です").arg(QString::fromLatin1(column)));
        return d.toString(QStringLiteral("yyyyMMdd"));
    }

    // Works like date. Seconds are cut off, not rounded: 14:05:59 gives "1405".
    QString time(const char *column) const
    {
        const QVariant v = value(column);
        if (v.isNull())
            return QString();
        QTime t;
        if (v.metaType().id() == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (v.metaType().id() == QMetaType::QTime)
            t = v.toTime();
        else
            t = QTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!t.isValid())
            throw AppError(
                QStringLiteral("送信データの列 %1 の時刻が不正です").arg(QString::fromLatin1(column)));
        return t.toString(QStringLiteral("HHmm"));
    }

private:
    const QVariantMap &m_values;
};

// Writes one goods row as an object of the details array, so it must be called between beginArray
// and endArray.
void writeGoods(JsonTextWriter &json, const Row &row)
{
    json.beginObject();
    json.addString(QStringLiteral("serial"), row.decimal("SERIAL"));
    json.addString(QStringLiteral("goodsType"), row.trimmed("GOODSTYPE"));
    json.addString(QStringLiteral("goodsName"), row.trimmed("GOODS_NAME"));
    const QString jan = row.trimmed("JANCODE");
    // all_of is true for an empty range, so a NULL or empty JANCODE counts as blank too and the
    // member is left out.
    const bool blanksOnly
        = std::all_of(jan.cbegin(), jan.cend(), [](QChar c) { return c.unicode() <= 0x20; });
    if (!blanksOnly)
        json.addString(QStringLiteral("janCode"), jan);
    json.addString(QStringLiteral("number"), row.decimal("NUMBER"));
    json.addString(QStringLiteral("unit"), row.trimmed("UNIT"));
    json.addString(QStringLiteral("unitPrice"), row.decimal("UNITPRICE"));
    json.addString(QStringLiteral("price"), row.decimal("PRICE"));
    json.addString(QStringLiteral("reduced"), row.trimmed("REDUCED"));
    json.addString(QStringLiteral("lqIndividual"), row.trimmed("LQINDIVIDUAL"));
    // CHAR values come back padded to their byte width; the flag itself must be "1".
    if (row.trimmed("LQINDIVIDUAL") == QLatin1String("1")) {
        // These columns are read only for a flagged row; in other rows they may be NULL or absent
        // without raising AppError.
        json.addString(QStringLiteral("lqCode"), row.trimmed("LQCODE"));
        json.addString(QStringLiteral("lqAlcohol"), row.decimal("LQALCOHOL"));
        json.addString(QStringLiteral("lqTaxRate"), row.decimal("LQTAXRATE"));
        json.addString(QStringLiteral("lqCapacity"), row.decimal("LQCAPACITY"));
        json.addString(QStringLiteral("lqNumber"), row.decimal("LQNUMBER"));
    }
    json.endObject();
}

// Only the record's side is trimmed, so the configured id must carry no trailing blanks: a stored
// "ABC  " matches "ABC" but not "ABC ".
void checkSender(const Row &header, const QString &configuredSenderId)
{
    if (header.trimmed("SENDERID") != configuredSenderId)
        throw ESenderIDError(kSenderIdMismatch);
}

} // namespace

QString PurchaseRecordRequest::trimmedRight(const QString &text)
{
    return TrailingBlanksTrimmed(text);
}

QByteArray PurchaseRecordRequest::build(
    const QVariantMap &headerValues, const QList<QVariantMap> &details, const QString &configuredSenderId)
{
    const Row h(headerValues);
    checkSender(h, configuredSenderId);

    JsonTextWriter json;
    json.beginObject();
    // Writes the member even when its value is empty, so a NULL column appears as an empty string.
    auto always = [&](const char *member, const QString &value) {
        json.addString(QString::fromLatin1(member), value);
    };
    // Leaves the member out when nothing is left after trimming, as with a CHAR column holding
    // only padding.
    auto unlessEmpty = [&](const char *member, const QString &value) {
        if (!value.isEmpty())
            always(member, value);
    };
    always("senderId", h.trimmed("SENDERID"));
    always("senderIdType", h.trimmed("SENDERIDTYPE"));
    always("sendNo", h.trimmed("SENDNO"));
    always("proceduresId", h.trimmed("PROCEDURESID"));
    always("version", h.trimmed("VERSION_"));
    always("name", h.trimmed("NAME"));
    always("nation", h.trimmed("NATION"));
    always("birth", h.date("BIRTH"));
    always("status", h.trimmed("STATUS"));
    always("landDate", h.date("LANDDATE"));
    always("docType", h.trimmed("DOCTYPE"));
    unlessEmpty("passportNo", h.trimmed("PASSPORTNO"));
    unlessEmpty("landingPermitNo", h.trimmed("LANDINGPERMITNO"));
    always("portType", h.trimmed("PORTTYPE"));
    // The test is on the column value, not on its text: only NULL leaves the member out, and
    // anything else must be a valid date.
    if (!h.value("DEPARTDATE").isNull())
        always("departDate", h.date("DEPARTDATE"));
    unlessEmpty("port", h.trimmed("PORT"));
    // A vehicle or note of blanks alone is sent as an empty string; only no text leaves it out.
    if (!h.raw("VEHICLE").isEmpty())
        always("vehicle", h.trimmed("VEHICLE"));
    always("shopId", h.trimmed("SHOPID"));
    always("shopType", h.trimmed("SHOPTYPE"));
    unlessEmpty("sumOrNot", h.trimmed("SUMORNOT"));
    always("shopName", h.trimmed("SHOPNAME"));
    always("shopPlace", h.trimmed("SHOPPLACE"));
    always("bizName", h.trimmed("BIZNAME"));
    always("bizPlace", h.trimmed("BIZPLACE"));
    always("sellDate", h.date("SELLDATE"));
    always("sellTime", h.time("SELLTIME"));
    unlessEmpty("receiptNo", h.trimmed("RECEIPTNO"));
    always("transOrNot", h.trimmed("TRANSORNOT"));
    // The carrier's name goes out only with the flag "1"; a name stored beside another flag is
    // ignored.
    if (h.trimmed("TRANSORNOT") == QLatin1String("1"))
        always("transName", h.trimmed("TRANSNAME"));
    always("generalTotal", h.decimal("GENERALTOTAL"));
    always("consumTotal", h.decimal("CONSUMTOTAL"));
    always("lqExemptOrNot", h.trimmed("LQEXEMPTORNOT"));
    // Both liquor totals depend on the header's own flag, which is not compared with the
    // LQINDIVIDUAL flags of the goods rows.
    if (h.trimmed("LQEXEMPTORNOT") == QLatin1String("1")) {
        always("lqTotal", h.decimal("LQTOTAL"));
        always("lqTotalNum", h.decimal("LQTOTALNUM"));
    }
    if (!h.raw("NOTE").isEmpty())
        always("note", h.trimmed("NOTE"));

    // The caller's list is const, so a copy is sorted. Serials compare as numbers, so 10, 2, 1
    // become 1, 2, 10, where a text comparison would put 10 before 2. Rows with equal serials keep
    // their incoming order, and a NULL serial counts as 0.
    QList<QVariantMap> ordered = details;
    std::stable_sort(ordered.begin(), ordered.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return Row(a).value("SERIAL").toLongLong() < Row(b).value("SERIAL").toLongLong();
    });
    json.beginArray(QStringLiteral("details"));
    // Without goods rows the loop writes nothing, but the array is still opened and closed, so the
    // member is present.
    for (const QVariantMap &detail : ordered)
        writeGoods(json, Row(detail));
    json.endArray();
    json.endObject();
    return json.text();
}

QByteArray PurchaseRecordRequest::build(const PurchaseRecord &record, const QString &configuredSenderId)
{
    return build(record.header, record.details, configuredSenderId);
}

/*
 * Reads a stored record back into a sale for the form, to be looked at or changed, cancelled, or
 * reused as a new sale. recall fetches the record by its key, lets refusal decide whether the mode
 * is allowed, and only then has saleOf build the visitor's entry and the goods lines. A
 * cancellation is the same sale with quantities and line prices negated. Nothing is written to the
 * store here, and an AppError on the way comes back as a failed outcome with its message.
 */
#include "sales_desk/SaleRecall.h"

#include "core/PurchaseRecordStore.h"
#include "shared/AppError.h"

#include <limits>

namespace {

// A column that is missing or null gives an empty string, so callers need no test of their own.
QString text(const QVariantMap &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toString().trimmed();
}

// A missing, null or non-numeric value counts as 0.
qint64 number(const QVariantMap &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toLongLong();
}

// A stored whole number, negated in a cancellation, in the range of its field.
int quantityOf(qint64 stored, bool negate)
{
    // Negated in 64 bits before the range test: 3 becomes -3, and 3,000,000,000 raises an
    // AppError, which recall reports as failed, instead of being cut to a wrong int.
    const qint64 value = negate ? -stored : stored;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw AppError(QStringLiteral("明細の数量が範囲外のため、読み込めません。"));
    return int(value);
}

// In a cancellation quantity and line price change sign and the unit price does not: 3 at 500 for
// 1,500 becomes -3 at 500 for -1,500.
GoodsLine lineOf(const QVariantMap &row, bool negate)
{
    GoodsLine line;
    const QString goodsType = text(row, "GOODSTYPE");
    // A type other than "1" or "2" is kept as None rather than guessed.
    line.goodsType = goodsType == QLatin1String("1")
        ? GoodsLine::GoodsType::General
        : (goodsType == QLatin1String("2") ? GoodsLine::GoodsType::Consumables : GoodsLine::GoodsType::None);
    line.goodsName = text(row, "GOODS_NAME");
    line.janCode = text(row, "JANCODE");
    line.quantity = quantityOf(number(row, "NUMBER"), negate);
    line.unit = text(row, "UNIT");
    line.unitPrice = number(row, "UNITPRICE");
    line.linePrice = negate ? -number(row, "PRICE") : number(row, "PRICE");
    line.reducedRate = text(row, "REDUCED") == QLatin1String("1");
    line.liquor = text(row, "LQINDIVIDUAL") == QLatin1String("1");
    if (line.liquor) {
        line.lqTaxExcluded = true;
        line.lqCode = text(row, "LQCODE");
        // The column holds whole degrees and the line holds tenths, so 12 is read as 120. The
        // strength is not negated in a cancellation.
        line.lqAlcoholTenths = quantityOf(number(row, "LQALCOHOL") * 10, false);
        line.lqTaxRate = number(row, "LQTAXRATE");
        line.lqCapacity = number(row, "LQCAPACITY");
        // The bottles follow the quantity, so the cancellation's liquor totals are negative too.
        line.lqBottles = quantityOf(number(row, "LQNUMBER"), negate);
    }
    return line;
}

// A cancellation is known by a total below zero, as lineOf's negated prices produce it.
bool isCancellationRecord(const QVariantMap &header)
{
    return number(header, "GENERALTOTAL") < 0 || number(header, "CONSUMTOTAL") < 0;
}

} // namespace

SaleRecall::SaleRecall(const PurchaseRecordStore &store, DbMode mode)
    : m_store(store)
    , m_mode(mode)
{
}

QString SaleRecall::notAcceptedText()
{
    return QStringLiteral("送信エラーもしくは未送信のため、取消データ作成は出来ません。\r\n"
                          "エラーがある場合は修正し、送信完了後に取消データ作成を行ってください。");
}

QString SaleRecall::cancellationRecordText()
{
    return QStringLiteral("取消データのため、取消データ作成・データ再利用は行えません。");
}

QString SaleRecall::reuseWarningText()
{
    return QStringLiteral("データを再利用します。2重送信しないようにお気を付けください。");
}

// Gives an empty text when the mode is allowed. Looking is never refused; for the other modes the
// first reason found is given, with headquarters browsing before the record's own state. Only a
// cancellation needs status 201, so an unsent record can be reused.
QString SaleRecall::refusal(const PurchaseRecord &record, Mode mode, DbMode dbMode)
{
    if (mode == Mode::LookOrModify)
        return {};
    if (dbMode == DbMode::HqBrowse)
        return PurchaseRecordStore::browseRefusalText();
    if (isCancellationRecord(record.header))
        return cancellationRecordText();
    if (mode == Mode::Cancellation && text(record.header, "HTTP_STATUS") != QLatin1String("201"))
        return notAcceptedText();
    return {};
}

SaleRecall::Sale SaleRecall::saleOf(const PurchaseRecord &record, Mode mode, DbMode dbMode)
{
    const QVariantMap &header = record.header;
    Sale sale;
    sale.httpStatus = text(header, "HTTP_STATUS");
    sale.masterSer = text(header, "MASTER_SER");
    // Holds for cancellation and reuse; only the look or modify case below replaces it with the
    // stored number.
    sale.sendNo = kNoSendNo;
    switch (mode) {
    case Mode::Cancellation:
        sale.formMode = kCancel;
        break;
    case Mode::LookOrModify:
        // Browsing headquarters' records only looks.
        sale.formMode
            = sale.httpStatus == QLatin1String("201") || dbMode == DbMode::HqBrowse ? kLook : kModify;
        sale.sendNo = text(header, "SENDNO");
        break;
    case Mode::Reuse:
        sale.formMode = kNew;
        break;
    }

    VisitorEntry &entry = sale.entry;
    entry.name = text(header, "NAME");
    entry.nation = text(header, "NATION");
    entry.birthDate = header.value(QStringLiteral("BIRTH")).toDate();
    entry.status = text(header, "STATUS");
    entry.landDate = header.value(QStringLiteral("LANDDATE")).toDate();
    entry.docType = text(header, "DOCTYPE");
    entry.passportNo = text(header, "PASSPORTNO");
    entry.landingPermitNo = text(header, "LANDINGPERMITNO");
    entry.portType = text(header, "PORTTYPE");
    const QDate departDate = header.value(QStringLiteral("DEPARTDATE")).toDate();
    // Without a valid date the optional stays empty, which the sale checks take as no departure
    // given.
    if (departDate.isValid())
        entry.departDate = departDate;
    entry.port = text(header, "PORT");
    entry.vehicle = text(header, "VEHICLE");
    entry.sellDate = header.value(QStringLiteral("SELLDATE")).toDate();
    entry.sellTime = header.value(QStringLiteral("SELLTIME")).toTime();
    entry.receiptNo = text(header, "RECEIPTNO");
    entry.transOrNot = text(header, "TRANSORNOT");
    entry.transName = text(header, "TRANSNAME");
    sale.confirmation = ReadConfirmationNote(text(header, "NOTE"));
    // The entry takes only the note part of the stored text, because putNote joins the
    // confirmation text to it again.
    entry.note = sale.confirmation.note;
    // The shop columns are not read back: a rewritten record takes them from the current settings.

    const bool negate = mode == Mode::Cancellation;
    for (const QVariantMap &row : record.details) {
        sale.lines << lineOf(row, negate);
        sale.total += sale.lines.last().linePrice;
    }
    // The receipt sum comes from the signed line prices just added up, not from stored totals, so
    // it is negative for a cancellation.
    entry.receiptSum = sale.total;
    // A filled masterSer would make SalePartChecks treat the sale as a rewrite of the old record.
    if (mode != Mode::LookOrModify)
        sale.masterSer.clear();
    return sale;
}

SaleRecall::Outcome SaleRecall::recall(
    const QString &key, Mode mode, bool byMasterSer, const std::function<void(int)> &counted) const
{
    Outcome outcome;
    try {
        const std::optional<PurchaseRecord> record = m_store.readByKey(key, byMasterSer, counted);
        // No record for the key is not an error: the outcome goes back as it was created, without
        // a message.
        if (!record)
            return outcome;
        outcome.message = refusal(*record, mode, m_mode);
        if (!outcome.message.isEmpty()) {
            outcome.result = Outcome::Result::Refused;
            return outcome;
        }
        // Assigned only once saleOf has finished, so a line that raises an AppError leaves no
        // half-read sale in the outcome.
        outcome.sale = saleOf(*record, mode, m_mode);
        outcome.result = Outcome::Result::Loaded;
    } catch (const AppError &error) {
        outcome.result = Outcome::Result::Failed;
        outcome.message = error.message();
    }
    return outcome;
}

/*
 * Turns one sale into records, one for each part of its goods lines, and stops at the first check
 * that fails. recordOf runs the checks in a fixed order, the put steps fill the shared m_header
 * column by column, and detailOf then builds a row for each line of the part. A failed check
 * throws SaleRefusal and a No throws SaleStop, so a later step can count on the earlier ones.
 * Corrections go into the caller's sale and carry over to the next part. SaleCodeNames caches code
 * names, which readCodeNames can fill in advance.
 */
#include "sales_desk/SalePartChecks.h"

#include "core/CodeLookups.h"
#include "core/ShopSettingColumns.h"
#include "sales_desk/ConfirmationNote.h"
#include "shared/AppMessageDlg.h"
#include "shared/TextHelpers.h"

#include <QRegularExpression>
#include <QSet>
#include <limits>

namespace {

const QString &kPassportPage = SalePages::passport;
const QString &kVisaPage = SalePages::visa;
const QString &kPackPage = SalePages::pack;
const QString &kGoodsPage = SalePages::goods;
const QString &kYesNo = kSaleYesNo;
// Travels in SaleStop when the record being rewritten already has status 201.
const QString kAccepted = QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。\r\n"
                                         "データ訂正中に送信された可能性があります\r\n"
                                         "データ訂正が必要な場合は、取消データを改めて作成してください。");
// From this day on putStatus refuses the old status codes, and putNote appends the confirmation
// text and raises the limit from 30 to 80 characters.
const QDate kRuleChange(2023, 4, 1);
// Amounts are summed in 64 bits and compared with this 32-bit range before they go into a record,
// so 2,147,483,647 passes and 2,147,483,648 is refused.
constexpr qint64 kIntegerMax = std::numeric_limits<qint32>::max();
constexpr qint64 kIntegerMin = std::numeric_limits<qint32>::min();

// True when the text holds one or more characters outside the character class `allowed`. The
// patterns are few and are used for every goods line, so each is compiled once a thread.
bool hasCharOutside(const QString &text, const QString &allowed)
{
    // `allowed` is both the cache key and the inside of a regex class, so callers write it in
    // class syntax: "A-Z\\s" adds whitespace, and " -~" is the range from space to tilde, the
    // printable ASCII characters.
    thread_local QHash<QString, QRegularExpression> patterns;
    auto found = patterns.constFind(allowed);
    if (found == patterns.constEnd())
        found = patterns.insert(
            allowed, QRegularExpression(QStringLiteral("[^") + allowed + QStringLiteral("]+")));
    // Empty text has no match and so passes; a field that must be filled needs its own check for
    // that.
    return found->match(text).hasMatch();
}

void refuse(const QString &message, const QString &page = {}, const QString &focus = {}, int line = 0)
{
    throw SaleRefusal { message, page, focus, line };
}

QString halfKanaText(const QString &field)
{
    return QStringLiteral(
        "「%1」に使用できない文字が含まれています。\r\n（半角カナを使用した場合にエラーが出やすいです。）")
        .arg(field);
}

// An optional column gets an invalid QVariant instead of an empty string, so "not given" has one
// form in the record.
QVariant nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

qint64 checkedInteger(
    qint64 value, const QString &message, const QString &page = {}, const QString &focus = {}, int line = 0)
{
    if (value > kIntegerMax || value < kIntegerMin)
        refuse(message, page, focus, line);
    return value;
}

// The departure port as the checks look it up; empty when none is given.
QString departurePortOf(const VisitorEntry &entry)
{
    // A port without a departure date counts as not given. readCodeNames and putDeparture both use
    // this, so the code read in advance is the same one that is asked for later.
    return entry.departDate && !entry.port.isEmpty() ? entry.port.toUpper() : QString();
}

} // namespace

SaleCodeNames::SaleCodeNames(const CodeLookups &lookups)
    : m_lookups(lookups)
{
}

// Looks in the cache of the code's table first and calls the given CodeLookups method only on a
// miss. An empty name is cached as well, so an unknown code is not looked up again for the next
// part.
QString SaleCodeNames::memo(
    CodeLookups::Table table, const QString &code, QString (CodeLookups::*lookup)(const QString &) const)
{
    QHash<QString, QString> &names = m_names[table];
    const auto found = names.constFind(code);
    if (found != names.constEnd())
        return *found;
    const QString name = (m_lookups.*lookup)(code);
    names.insert(code, name);
    return name;
}

QString SaleCodeNames::country(const QString &code)
{
    return memo(CodeLookups::Table::Country, code, &CodeLookups::CountryNameLookup);
}

QString SaleCodeNames::status(const QString &code)
{
    return memo(CodeLookups::Table::Status, code, &CodeLookups::StatusNameLookup);
}

QString SaleCodeNames::port(const QString &code)
{
    return memo(CodeLookups::Table::Port, code, &CodeLookups::PortNameLookup);
}

QString SaleCodeNames::lqCode(const QString &code)
{
    return memo(CodeLookups::Table::LqCode, code, &CodeLookups::lqCodeNameLookup);
}

void SaleCodeNames::readAll(const QList<CodeLookups::Request> &requests)
{
    const QStringList names = m_lookups.namesOf(requests);
    // Names are paired with requests by position, so namesOf has to give one name per request in
    // the same order.
    for (int i = 0; i < requests.size(); ++i)
        m_names[requests[i].table].insert(requests[i].code, names[i]);
}

// m_sale and m_entry are references into the outcome, so changes made here reach the caller and
// the outcome must outlive this object. A filled masterSer makes the sale a rewrite. m_rewrite and
// m_newSale are fixed here and do not follow later changes to the sale.
SalePartChecks::SalePartChecks(SaleRegistration::Outcome &outcome, const KestrelSettingsValues &settings,
    SaleCodeNames &names, const SaleReadings &readings, const QDate &today)
    : m_outcome(outcome)
    , m_sale(outcome.sale)
    , m_entry(outcome.sale.entry)
    , m_settings(settings)
    , m_names(names)
    , m_readings(readings)
    , m_today(today)
    , m_rewrite(!outcome.sale.masterSer.isEmpty())
    , m_newSale(outcome.sale.formMode == QStringLiteral("新規"))
{
}

// The keys must be formed as the later checks form them, or the cached name is missed and memo
// reads it singly. That is why "D" is already requested as "DEU" here, before putNation has asked
// about the replacement.
void SalePartChecks::readCodeNames(const SaleRegistration::Sale &sale, SaleCodeNames &names)
{
    using Table = CodeLookups::Table;
    QList<CodeLookups::Request> requests;
    const QString nation = sale.entry.nation.toUpper();
    requests.append(
        { Table::Country, nation.trimmed() == QLatin1String("D") ? QStringLiteral("DEU") : nation });
    // putStatus refuses a status of another length before looking it up, so no name is needed for
    // one.
    if (const QString status = sale.entry.status.toUpper(); status.size() == 2)
        requests.append({ Table::Status, status });
    if (const QString port = departurePortOf(sale.entry); !port.isEmpty())
        requests.append({ Table::Port, port });
    // Several lines often share a liquor code; the set keeps each code to one request.
    QSet<QString> lqCodes;
    for (const GoodsLine &line : sale.lines) {
        if (line.liquor && !lqCodes.contains(line.lqCode)) {
            lqCodes.insert(line.lqCode);
            requests.append({ Table::LqCode, line.lqCode });
        }
    }
    names.readAll(requests);
}

// Works on a copy and leaves the entry alone: " d " gives "DEU" and "usa" gives "USA".
QString SalePartChecks::dayCheckNation(const VisitorEntry &entry)
{
    QString nation = entry.nation.trimmed().toUpper();
    if (nation == QLatin1String("D"))
        nation = QStringLiteral("DEU");
    return nation;
}

// Returns only on Yes, so callers can ignore the result. On No the page and focus go into the
// outcome before the throw, because SaleStop has no fields for them.
bool SalePartChecks::ask(const QString &text, const QString &page, const QString &focus)
{
    if (AppMessageDlg(text, MsgKind::Warning, MsgButton::Yes | MsgButton::No) == MsgButton::Yes)
        return true;
    m_outcome.page = page;
    m_outcome.focus = focus;
    throw SaleStop {};
}

// Called once for each part. The checks on the whole sale run again each time, while the totals
// and detail rows cover only the lines of this part. The amount checks come first because they may
// convert goods types, which the totals and rows below depend on.
PurchaseRecord SalePartChecks::recordOf(int part)
{
    m_header.clear();
    checkStillOpenToChange();
    checkNewSaleAmounts();
    // After a conversion has moved general goods over to the consumables.
    checkVisitorDayConsumables();
    noticeGeneralOverMillion();
    putSender(); // 1-4
    putName(); // 5
    putNation(); // 6
    m_header[QStringLiteral("BIRTH")] = m_entry.birthDate; // 7
    putStatus(); // 8
    putLandDate(); // 9
    checkCertificateFields(); // 10
    putDocument(); // 11-13
    putDeparture(); // 14-17
    putShop(); // 18-23
    putSaleFields(); // 24-28
    checkLinesConfirmed();
    // Part 0 starts at index 0 and part 1 at index kPartLines; mid stops at the end of the list,
    // so the last part may be shorter.
    const GoodsLines partLines
        = m_sale.lines.mid(part * SaleRegistration::kPartLines, SaleRegistration::kPartLines);
    putPartTotals(partLines);
    putNote();
    // checkStillOpenToChange has already shown that masterSer is a number, so this conversion
    // cannot fail.
    if (m_rewrite)
        m_header[QStringLiteral("MASTER_SER")] = m_sale.masterSer.toLongLong();

    PurchaseRecord record;
    record.header = m_header;
    // SERIAL starts again at 1 in each part, whereas line.number, used in the messages, is the
    // line's own number in the sale.
    int serial = 0;
    for (const GoodsLine &line : partLines)
        record.details << detailOf(line, ++serial);
    return record;
}

// Applies to rewrites only. A masterSer that is not a number is refused, and a record already at
// status 201 ends the registration with its text. When no status was read, the optional is empty,
// does not equal "201", and the change goes on.
void SalePartChecks::checkStillOpenToChange()
{
    if (!m_rewrite)
        return;
    bool ok = false;
    m_sale.masterSer.toLongLong(&ok);
    if (!ok)
        refuse(QStringLiteral("修正するデータが見つかりません。"));
    if (m_readings.rewrittenStatus == QStringLiteral("201"))
        throw SaleStop { kAccepted };
}

// Looks at the amounts of the whole sale, not of the part, and only for a new sale. When one kind
// of goods is below the minimum but the sum reaches it, the clerk may have all lines treated as
// consumables.
void SalePartChecks::checkNewSaleAmounts()
{
    if (!m_newSale)
        return;
    const TaxFreeVerdict::Totals &totals = m_sale.totals;
    if (totals.sumTotal < TaxFreeVerdict::kMinimum)
        refuse(QStringLiteral("購入金額が5,000円未満のため、免税販売に該当しません。"));
    if (totals.consumTotal > TaxFreeVerdict::kCeiling)
        refuse(QStringLiteral("消耗品購入金額が500,001円以上のため、免税販売に該当しません。"));
    // Zero is left out because it means the sale has no goods of that kind. General goods of 3,000
    // with consumables of 4,000 make 7,000 together, so the question is asked; consumables of
    // 7,000 alone raise none.
    const auto small = [](qint64 total) { return total >= 1 && total <= 4999; };
    if ((small(totals.consumTotal) || small(totals.generalTotal))
        && totals.sumTotal >= TaxFreeVerdict::kMinimum) {
        ask(SaleRegistration::mixedSaleText());
        // The lines of the whole sale are converted and the totals worked out again. In the
        // example general becomes 0 and consumables 7,000, neither of which is small, so the next
        // part does not ask again.
        for (GoodsLine &line : m_sale.lines)
            line.goodsType = GoodsLine::GoodsType::Consumables;
        m_sale.totals = TaxFreeVerdict::totalsOf(m_sale.lines);
    }
}

// Runs for rewrites too, and adds this sale's consumables to those of the visitor's other records:
// 300,000 before and 250,000 now make 550,000, which is refused. It also catches a sale that only
// passes the ceiling through the conversion.
void SalePartChecks::checkVisitorDayConsumables()
{
    if (m_readings.visitorConsumables + m_sale.totals.consumTotal > TaxFreeVerdict::kCeiling)
        refuse(QStringLiteral("同一者＆同一の輸出物品販売場における消耗品購入金額が\r\n"
                              "500,001円以上となるため免税販売に該当しません。"));
}

// Only a notice with an OK button; the registration goes on whatever the amount. Exactly 1,000,000
// gives no notice.
void SalePartChecks::noticeGeneralOverMillion()
{
    if (m_newSale && m_sale.totals.generalTotal > 1000000)
        AppMessageDlg(SaleRegistration::generalOverMillionText(), MsgKind::Confirmation, MsgButton::OK);
}

void SalePartChecks::putSender()
{
    const QString senderId = m_settings.text(SettingKey::SenderId);
    if (senderId.size() != 21)
        refuse(QStringLiteral("「送信者識別符号」が21桁ではありません。"));
    if (hasCharOutside(senderId, QStringLiteral("0-9")))
        refuse(QStringLiteral(
            "「送信者識別符号」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字"));
    m_header[QStringLiteral("SENDERID")] = senderId;
    m_header[QStringLiteral("SENDERIDTYPE")] = QString::number(m_settings.integer(SettingKey::SenderIdType));
    // A rewrite carries the send number of its sale; otherwise the column stays null.
    m_header[QStringLiteral("SENDNO")] = m_rewrite ? QVariant(m_sale.sendNo) : QVariant();
    m_header[QStringLiteral("PROCEDURESID")] = QStringLiteral("A");
    m_header[QStringLiteral("VERSION_")] = QStringLiteral("1");
}

// Unlike the nation and the status, the name is not raised to upper case here, so a lower-case
// letter is refused.
void SalePartChecks::putName()
{
    if (m_entry.name.isEmpty())
        refuse(QStringLiteral("「氏名」が未入力です。"), kPassportPage, QStringLiteral("nameLEdit"));
    if (hasCharOutside(m_entry.name, QStringLiteral("A-Z\\s")))
        refuse(QStringLiteral(
                   "「氏名」に使用できない文字が含まれています。\r\n使用可能文字；半角英大字　半角スペース"),
            kPassportPage, QStringLiteral("nameLEdit"));
    m_header[QStringLiteral("NAME")] = m_entry.name;
}

// Raises the code to upper case in the entry itself. After a Yes the entry holds "DEU", so the
// question about "D" is not put again for the next part.
void SalePartChecks::putNation()
{
    m_entry.nation = m_entry.nation.toUpper();
    if (hasCharOutside(m_entry.nation, QStringLiteral("A-Z")))
        refuse(QStringLiteral("「国コード」に使用できない文字が含まれています。\r\n使用可能文字：半角英大字"),
            kPassportPage, QStringLiteral("nationLEdit"));
    if (m_entry.nation.trimmed() == QLatin1String("D")) {
        ask(QStringLiteral("ドイツの国コード「D」は「DEU」に置き換えられます。") + kYesNo);
        m_entry.nation = QStringLiteral("DEU");
    }
    // An unlisted country is a question and not a refusal, since a new code may not be in the list
    // yet.
    if (m_names.country(m_entry.nation).isEmpty())
        ask(QStringLiteral("「") + m_entry.nation + QStringLiteral("」は国コードリストに該当がありません。")
                + QStringLiteral("\r\n") + QStringLiteral("新しい国コードの場合、未掲載の可能性があります。")
                + kYesNo,
            kPassportPage, QStringLiteral("nationLEdit"));
    m_header[QStringLiteral("NATION")] = m_entry.nation;
}

void SalePartChecks::putStatus()
{
    const QString status = m_entry.status.toUpper();
    const QString statusFocus = QStringLiteral("statusLEdit");
    // The length is tested first, so a status of the wrong length never reaches the lookup. An
    // empty name means the code is not in the table.
    if (status.size() != 2 || m_names.status(status).isEmpty())
        refuse(QStringLiteral("「在留資格コード」が正しくありません。"), kVisaPage, statusFocus);
    // A name from CheckOldStatusName marks a code that can no longer be used from the rule change
    // on; before that day it passes.
    if (m_today >= kRuleChange && !CodeLookups::CheckOldStatusName(status).isEmpty())
        refuse(QStringLiteral("在留資格コード\r\n") + status + m_entry.statusName + QStringLiteral("\r\n")
            + QStringLiteral("はR5/4/1以降利用できなくなりました。"));
    if (hasCharOutside(status, QStringLiteral("0-9")))
        refuse(QStringLiteral(
                   "「在留資格コード」に使用できない文字が含まれています。\r\n使用可能文字：半角数字"),
            kVisaPage, statusFocus);
    // Tests the clerk's own note, before putNote appends the confirmation text, so that text
    // cannot stand in for the explanation. The clerk is sent to the note's page, not the status's.
    if (status == QLatin1String("99") && m_entry.note.isEmpty())
        refuse(QStringLiteral("「在留資格コード」に「99その他」を設定した場合は、\r\n備考欄に在留資格等の"
                              "記載が必要です。"),
            kPackPage, QStringLiteral("noteLEdit"));
    m_header[QStringLiteral("STATUS")] = status;
}

void SalePartChecks::putLandDate()
{
    // A landing date of today is not in the future and raises no question.
    if (m_entry.landDate > m_today)
        ask(QStringLiteral("上陸年月日が未来になっています。このまま登録しますか。") + kYesNo, kVisaPage,
            QStringLiteral("landDateDTP"));
    m_header[QStringLiteral("LANDDATE")] = m_entry.landDate;
}

// Only checks these three texts; no header column is set from them. The ideographic comma is
// refused on top of what HasInvalidChars finds.
void SalePartChecks::checkCertificateFields()
{
    const QList<std::pair<QString, QString>> certificate = {
        { QStringLiteral("在外公館名称"), QStringLiteral("ZaigaiKoukanLEdit") },
        { QStringLiteral("本籍"), QStringLiteral("HonsekiLEdit") },
        { QStringLiteral("発給番号"), QStringLiteral("HakyuuNoLEdit") },
    };
    // Must stay in the same order as the list above, because texts[i] is reported under the label
    // and focus of certificate[i].
    const QStringList texts = { m_entry.zaigaiKoukan, m_entry.honseki, m_entry.hakyuuNo };
    for (int i = 0; i < certificate.size(); ++i) {
        if (HasInvalidChars(texts[i]) || texts[i].contains(QStringLiteral("、")))
            refuse(QStringLiteral("「%"
                                  "1」に使用できない文字が含まれています。\r\n（「、」を使用した場合にエ"
                                  "ラーが出やすいです）")
                       .arg(certificate[i].first),
                kVisaPage, certificate[i].second);
    }
}

// At least one of the two numbers must be given. For document types 1, 2 and 7 it has to be the
// passport number: with only a permit number the passport number has length 0, below 7, and is
// refused.
void SalePartChecks::putDocument()
{
    m_header[QStringLiteral("DOCTYPE")] = m_entry.docType;
    const QString passportFocus = QStringLiteral("passportNoLEdit");
    if (m_entry.passportNo.isEmpty() && m_entry.landingPermitNo.isEmpty())
        refuse(QStringLiteral("「旅券番号」「許可書番号」が空白です。どちらかは必須です\r\n"
                              "「旅券等種類」の選択項目にあわせて入力してください。"),
            kPassportPage, passportFocus);
    if (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7") }.contains(
            m_entry.docType)) {
        if (m_entry.passportNo.size() < 7)
            refuse(QStringLiteral("「旅券番号」の桁数が正しくありません。\r\n7桁未満の場合は、先頭に0を入"
                                  "力し7桁にしてください。"),
                kPassportPage, passportFocus);
        // Capitals and digits only, while the landing permit number below may have small letters
        // too.
        if (hasCharOutside(m_entry.passportNo, QStringLiteral("A-Z0-9")))
            refuse(QStringLiteral("「旅券番号」に使用できない文字が含まれています。\r\n使用可能文字：半角"
                                  "英大字　半角数字"),
                kPassportPage, passportFocus);
    }
    m_header[QStringLiteral("PASSPORTNO")] = nullIfEmpty(m_entry.passportNo);
    if (hasCharOutside(m_entry.landingPermitNo, QStringLiteral("a-zA-Z0-9")))
        refuse(QStringLiteral("「許可書番号」に使用できない文字が含まれています。\r\n使用可能文字：半角英"
                              "字（大小）　半角数字"),
            kPassportPage, QStringLiteral("landingPermitNoLEdit"));
    m_header[QStringLiteral("LANDINGPERMITNO")] = nullIfEmpty(m_entry.landingPermitNo);
}

// Port and vehicle are stored only together with a departure date. Without one both stay null,
// even when the entry still holds values for them.
void SalePartChecks::putDeparture()
{
    m_header[QStringLiteral("PORTTYPE")] = nullIfEmpty(m_entry.portType);
    m_header[QStringLiteral("DEPARTDATE")] = m_entry.departDate ? QVariant(*m_entry.departDate) : QVariant();
    QVariant port;
    QVariant vehicle;
    if (const QString code = departurePortOf(m_entry); !code.isEmpty()) {
        // The lookup comes before the character check, so an unlisted code is reported as wrong
        // whatever characters it has.
        if (m_names.port(code).isEmpty())
            refuse(QStringLiteral("「出港予定地」が正しくありません。"), kVisaPage,
                QStringLiteral("departGroupBox"));
        if (hasCharOutside(code, QStringLiteral("A-Z")))
            refuse(QStringLiteral(
                       "「出国予定地」に使用できない文字が含まれています。\r\n使用可能文字：半角英大字"),
                kVisaPage, QStringLiteral("departGroupBox"));
        port = code;
    }
    if (m_entry.departDate && !m_entry.vehicle.isEmpty()) {
        if (hasCharOutside(m_entry.vehicle, QStringLiteral("a-zA-Z0-9")))
            refuse(QStringLiteral("「出国予定便」に使用できない文字が含まれています。\r\n使用可能文字：半"
                                  "角英字（大小）　半角数字"),
                kVisaPage, QStringLiteral("vehicleLEdit"));
        vehicle = m_entry.vehicle;
    }
    m_header[QStringLiteral("PORT")] = port;
    m_header[QStringLiteral("VEHICLE")] = vehicle;
}

void SalePartChecks::putShop()
{
    const QString shopId = m_settings.text(SettingKey::ShopId);
    if (shopId.size() != 21)
        refuse(QStringLiteral("「販売場識別符号」が21桁ではありません。"));
    if (hasCharOutside(shopId, QStringLiteral("0-9")))
        refuse(
            QStringLiteral("「販売場識別符」に使用できない文字が含まれています。\r\n使用可能文字：半角数字"));
    m_header[QStringLiteral("SHOPID")] = shopId;
    const QString shopType = QString::number(m_settings.integer(SettingKey::ShopType));
    m_header[QStringLiteral("SHOPTYPE")] = shopType;
    // SUMORNOT is filled for shop type "1" only and is null for any other type.
    m_header[QStringLiteral("SUMORNOT")] = shopType == QLatin1String("1")
        ? QVariant(QString::number(m_settings.integer(SettingKey::SumOrNot)))
        : QVariant();
    // The four texts share the same checks; ShopSettingColumnOf gives the label for the messages,
    // the column to fill and the longest length allowed.
    for (const SettingKey key :
        { SettingKey::ShopName, SettingKey::ShopPlace, SettingKey::BizName, SettingKey::BizPlace }) {
        const ShopSettingColumn &field = ShopSettingColumnOf(key);
        const QString text = m_settings.text(key);
        if (text.isEmpty())
            refuse(QStringLiteral("「%1」を入力してください。").arg(field.label));
        if (HasInvalidChars(text))
            refuse(halfKanaText(field.label));
        // A longer value can only come from the settings file; the database would refuse it.
        if (text.size() > field.length)
            refuse(QStringLiteral("「%1」が%2文字を超えています。設定の「販売場・事業所情報」で修正して"
                                  "ください。")
                       .arg(field.label)
                       .arg(field.length));
        m_header[field.column] = text;
    }
}

void SalePartChecks::putSaleFields()
{
    if (m_entry.sellDate > m_today)
        ask(QStringLiteral("譲渡年月日が未来になっています。このまま登録しますか。") + kYesNo, kPackPage,
            QStringLiteral("sellDateDTP"));
    m_header[QStringLiteral("SELLDATE")] = m_entry.sellDate;
    m_header[QStringLiteral("SELLTIME")] = m_entry.sellTime;
    // Any printable ASCII character passes, the space included; a full-width digit or a tab is
    // refused. An empty number passes and is stored as null.
    if (hasCharOutside(m_entry.receiptNo, QStringLiteral(" -~")))
        refuse(QStringLiteral("「レシート伝票番号」に使用できない文字が含まれています。\r\n使用可能文字："
                              "半角英字（大小）半角数字 "
                              "半角記号（!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~） 半角スペース"),
            kPackPage, QStringLiteral("receiptNoLEdit"));
    m_header[QStringLiteral("RECEIPTNO")] = nullIfEmpty(m_entry.receiptNo);
    m_header[QStringLiteral("TRANSORNOT")] = m_entry.transOrNot;
    // Stays null unless the transport item is "1", so a carrier name left in the entry is not
    // stored.
    QVariant transName;
    if (m_entry.transOrNot == QLatin1String("1")) {
        if (m_entry.transName.isEmpty())
            refuse(QStringLiteral("「運送事業者氏名名称」を入力してください。"), kPackPage,
                QStringLiteral("transNameLEdit"));
        if (HasInvalidChars(m_entry.transName))
            refuse(halfKanaText(QStringLiteral("運送事業者氏名名称")), kPackPage,
                QStringLiteral("transNameLEdit"));
        transName = m_entry.transName;
    }
    m_header[QStringLiteral("TRANSNAME")] = transName;
}

void SalePartChecks::checkLinesConfirmed()
{
    // Every line of the whole sale, whichever part it belongs to.
    for (const GoodsLine &line : m_sale.lines) {
        if (line.state != GoodsLine::State::Set)
            refuse(QString::number(line.number) + QStringLiteral("行目　変更中です。確定してください。"),
                kGoodsPage, QStringLiteral("NLabel"), line.number);
    }
}

// Adds up the lines of this part only, so a sale of several parts has separate totals in each
// record. A liquor line counts twice over: 3,000 of liquor among the consumables goes into both
// CONSUMTOTAL and LQTOTAL.
void SalePartChecks::putPartTotals(const GoodsLines &partLines)
{
    qint64 general = 0;
    qint64 consum = 0;
    qint64 lqTotal = 0;
    qint64 lqTotalNum = 0;
    bool liquor = false;
    // Whatever is not General is added to the consumables, the same split detailOf writes to
    // GOODSTYPE.
    for (const GoodsLine &line : partLines) {
        (line.goodsType == GoodsLine::GoodsType::General ? general : consum) += line.linePrice;
        if (line.liquor) {
            liquor = true;
            lqTotal += line.linePrice;
            lqTotalNum += line.lqBottles;
        }
    }
    const QString tooLarge = QStringLiteral("合計金額が登録できる上限（2,147,483,647円）を超えています。");
    // Lines that each fit can still be too much together: two of 2,000,000,000 make 4,000,000,000
    // and are refused.
    m_header[QStringLiteral("GENERALTOTAL")] = checkedInteger(general, tooLarge);
    m_header[QStringLiteral("CONSUMTOTAL")] = checkedInteger(consum, tooLarge);
    m_header[QStringLiteral("LQEXEMPTORNOT")] = liquor ? QStringLiteral("1") : QStringLiteral("0");
    m_header[QStringLiteral("LQTOTAL")] = checkedInteger(lqTotal, tooLarge);
    m_header[QStringLiteral("LQTOTALNUM")] = checkedInteger(lqTotalNum, tooLarge);
}

void SalePartChecks::putNote()
{
    // With the certificate's confirmation text from the rule change on.
    QString note = m_entry.note;
    int limit = 30;
    if (m_today >= kRuleChange) {
        note
            += ConfirmationNote::separatorOf(m_entry.note, m_sale.confirmationText) + m_sale.confirmationText;
        limit = 80;
    }
    // The limit applies to the joined text, so the end is what gets lost: of 91 characters the
    // first 80 stay. The entry's note is left as it was, and the next part starts from the same
    // text.
    if (note.size() > limit) {
        ask(QStringLiteral("「備考」文字数制限%1文字を超えています。超えているものは切り捨てられます。")
                .arg(limit)
            + kYesNo);
        note = note.left(limit);
    }
    // Runs after the cut, so a character that was cut off cannot cause a refusal.
    if (HasInvalidChars(note))
        refuse(halfKanaText(QStringLiteral("備考")), kPackPage, QStringLiteral("noteLEdit"));
    m_header[QStringLiteral("NOTE")] = nullIfEmpty(note);
}

// Checks one goods line and gives its row. Messages use the line's number in the sale, so the
// clerk finds it whichever part it is in; `serial` goes into the row only.
QVariantMap SalePartChecks::detailOf(const GoodsLine &line, int serial)
{
    const int n = line.number;
    const QString lineNo = QString::number(n);
    if (line.goodsName.isEmpty())
        refuse(lineNo + QStringLiteral("行目　商品名を入力してください。"), kGoodsPage,
            QStringLiteral("goodsNameEdit"), n);
    if (HasInvalidChars(line.goodsName))
        refuse(halfKanaText(QStringLiteral("商品名")), kGoodsPage, QStringLiteral("goodsNameEdit"), n);
    // A code of nothing but spaces becomes empty here, passes the digit check and is stored as
    // null.
    const QString jan = line.janCode.trimmed();
    if (hasCharOutside(jan, QStringLiteral("0-9")))
        refuse(QStringLiteral("「JAN」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字"),
            kGoodsPage, QStringLiteral("janCodeEdit"), n);
    if (HasInvalidChars(line.unit))
        refuse(halfKanaText(QStringLiteral("単位")), kGoodsPage, QStringLiteral("unitComboBox"), n);
    if (line.liquor && m_names.lqCode(line.lqCode).isEmpty())
        refuse(lineNo + QStringLiteral("行目　（酒税）品目分類がただしくありません。"), kGoodsPage,
            QStringLiteral("lqCodeEdit"), n);
    const QString amountTooLarge = lineNo + QStringLiteral("行目　金額が登録できる上限を超えています。");
    QVariantMap d;
    d[QStringLiteral("SERIAL")] = serial;
    d[QStringLiteral("GOODSTYPE")]
        = line.goodsType == GoodsLine::GoodsType::General ? QStringLiteral("1") : QStringLiteral("2");
    d[QStringLiteral("GOODS_NAME")] = line.goodsName;
    d[QStringLiteral("JANCODE")] = nullIfEmpty(jan);
    d[QStringLiteral("NUMBER")] = line.quantity;
    d[QStringLiteral("UNIT")] = line.unit;
    d[QStringLiteral("UNITPRICE")]
        = checkedInteger(line.unitPrice, amountTooLarge, kGoodsPage, QStringLiteral("UnitNEdit"), n);
    d[QStringLiteral("PRICE")]
        = checkedInteger(line.linePrice, amountTooLarge, kGoodsPage, QStringLiteral("priceNEdit"), n);
    d[QStringLiteral("REDUCED")] = line.reducedRate ? QStringLiteral("1") : QStringLiteral("0");
    d[QStringLiteral("LQINDIVIDUAL")] = line.liquor ? QStringLiteral("1") : QStringLiteral("0");
    // For a line without liquor the code is null and the liquor numbers are 0, whatever the line
    // still holds in those fields.
    d[QStringLiteral("LQCODE")] = line.liquor ? QVariant(line.lqCode) : QVariant();
    // The column holds whole degrees: 12.9 is stored as 12.
    d[QStringLiteral("LQALCOHOL")] = line.liquor ? line.lqAlcoholTenths / 10 : 0;
    d[QStringLiteral("LQTAXRATE")] = line.liquor
        ? checkedInteger(line.lqTaxRate, amountTooLarge, kGoodsPage, QStringLiteral("lqTaxRateNEdit"), n)
        : 0;
    d[QStringLiteral("LQCAPACITY")] = line.liquor
        ? checkedInteger(line.lqCapacity, amountTooLarge, kGoodsPage, QStringLiteral("lqCapacityNEdit"), n)
        : 0;
    d[QStringLiteral("LQNUMBER")] = line.liquor ? line.lqBottles : 0;
    return d;
}

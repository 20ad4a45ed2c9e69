#include "sales_desk/SaleRegistration.h"

#include "core/CodeLookups.h"
#include "core/PurchaseRecordStore.h"
#include "core/ShopSettingColumns.h"
#include "sales_desk/ConfirmationNote.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/EngineIoFailure.h"
#include "shared/TextHelpers.h"

#include <QRegularExpression>
#include <limits>

namespace {

const QString kPassportPage = QStringLiteral("パスポート情報");
const QString kVisaPage = QStringLiteral("査証情報");
const QString kPackPage = QStringLiteral("梱包・登録");
const QString kGoodsPage = QStringLiteral("商品情報");
const QString kYesNo = QStringLiteral("\r\nはい(Yes)＝登録継続　いいえ(No)＝登録中止");
const QString kAccepted = QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。\r\n"
                                         "データ訂正中に送信された可能性があります\r\n"
                                         "データ訂正が必要な場合は、取消データを改めて作成してください。");
const QDate kRuleChange(2023, 4, 1);
constexpr qint64 kIntegerMax = std::numeric_limits<qint32>::max();
constexpr qint64 kIntegerMin = std::numeric_limits<qint32>::min();

// A check that failed: its text and where the clerk is sent.
struct Refusal {
    QString message;
    QString page;
    QString focus;
    int line = 0;
};

// A No, or a record accepted meanwhile (with its text).
struct Stop {
    QString message;
};

// True when the text holds one or more characters outside the character class `allowed`.
bool hasCharOutside(const QString &text, const QString &allowed)
{
    return QRegularExpression(QStringLiteral("[^") + allowed + QStringLiteral("]+")).match(text).hasMatch();
}

void refuse(const QString &message, const QString &page = {}, const QString &focus = {}, int line = 0)
{
    throw Refusal { message, page, focus, line };
}

QString halfKanaText(const QString &field)
{
    return QStringLiteral(
        "「%1」に使用できない文字が含まれています。\r\n（半角カナを使用した場合にエラーが出やすいです。）")
        .arg(field);
}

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

} // namespace

SaleRegistration::SaleRegistration(PurchaseRecordStore &store, const CodeLookups &lookups,
    KestrelSettingsValues settings, DbMode dbMode, Clock clock)
    : m_store(store)
    , m_lookups(lookups)
    , m_settings(std::move(settings))
    , m_dbMode(dbMode)
    , m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

int SaleRegistration::partCount(int goodsLines)
{
    // (L - 2) div 50 + 1 with L the list's length including the entry line.
    return goodsLines <= 0 ? 0 : (goodsLines - 1) / kPartLines + 1;
}

QString SaleRegistration::dataErrorText(const QString &message)
{
    return QStringLiteral("データエラー:入力値を確認してください。\r\n") + message;
}

QString SaleRegistration::statusLabel2ErrorText()
{
    return QStringLiteral("エラーがあります。「梱包・登録」にて詳細を確認してください。");
}

QString SaleRegistration::splitText()
{
    return QStringLiteral("国税庁サーバーの仕様により1送信あたり物品情報は50件までとなります。\r\n"
                          "50件以下に分割しデータ作成および送信を行います。");
}

QString SaleRegistration::mixedSaleText()
{
    return QStringLiteral(
               "一般品・消耗品合算して5,000円以上のため、一般品も消耗品として扱う必要があります。\r\n"
               "一般品の物品区分を「消耗品」へ変更して登録を継続しますか？")
        + kYesNo;
}

QString SaleRegistration::generalOverMillionText()
{
    return QStringLiteral("一般物品の合計が100万円（税抜）を超える販売です。\r\n"
                          "旅券等の写しの提出を受けて保存する必要があります。\r\n"
                          "（ただし、海外へ直送する一般物品を含めずに判定します。）");
}

QString SaleRegistration::tooManyModifiedLinesText()
{
    return QStringLiteral("修正登録できる物品は50件までです。物品を50件以下にしてください。");
}

QString SaleRegistration::noLinesText()
{
    return QStringLiteral("物品が入力されていません。");
}

bool SaleRegistration::ask(const QString &text, Outcome &outcome, const QString &page, const QString &focus)
{
    if (AppMessageDlg(text, MsgKind::Warning, MsgButton::Yes | MsgButton::No) == MsgButton::Yes)
        return true;
    outcome.page = page;
    outcome.focus = focus;
    throw Stop {};
}

SaleRegistration::Outcome SaleRegistration::registerSale(const Sale &sale)
{
    Outcome outcome;
    outcome.sale = sale;
    const auto refused = [&](const QString &message, const QString &page = {}, const QString &focus = {}) {
        outcome.result = Outcome::Result::Refused;
        outcome.message = message;
        outcome.page = page;
        outcome.focus = focus;
        return outcome;
    };
    const VisitorEntry &entry = sale.entry;
    const bool rewrite = !sale.masterSer.isEmpty();

    if (m_dbMode == DbMode::HqBrowse)
        return refused(PurchaseRecordStore::browseRefusalText());
    if (sale.formMode == QStringLiteral("確認"))
        return refused(QStringLiteral("送信済みデータのため、データ訂正は行えません。"));
    if (sale.lines.isEmpty())
        return refused(noLinesText(), kGoodsPage);
    if (rewrite && sale.lines.size() > kPartLines)
        return refused(tooManyModifiedLinesText(), kGoodsPage);
    if (sale.totals.sumTotal != entry.receiptSum)
        return refused(QStringLiteral("\"レシート合計\"と\"総合計\"が一致しません。確認してください。"), {},
            QStringLiteral("ReceiptSumNEdit"));
    if (!entry.BirthChangeCheck)
        return refused(
            QStringLiteral("誕生日を選択していません。"), kPassportPage, QStringLiteral("birthDTP"));
    if (!entry.landDateChangeCheck)
        return refused(
            QStringLiteral("上陸年月日を選択していません。"), kVisaPage, QStringLiteral("landDateDTP"));
    if (sale.shoumeiEnabled && !entry.ShoumeiDateChangeCheck && sale.formMode == QStringLiteral("新規"))
        return refused(
            sale.label34.chopped(sale.label34.isEmpty() ? 0 : 1) + QStringLiteral("を選択していません。"),
            kVisaPage, QStringLiteral("ShoumeiDTP"));

    try {
        m_store.widenNote();
    } catch (const AppError &error) {
        outcome.result = Outcome::Result::Failed;
        outcome.message = error.message();
        return outcome;
    }
    if (partCount(int(sale.lines.size())) > 1)
        AppMessageDlg(splitText(), MsgKind::Warning, MsgButton::OK);

    QList<PurchaseRecord> records;
    try {
        records = checkParts(outcome);
    } catch (const Refusal &refusal) {
        outcome.result = Outcome::Result::Failed;
        outcome.message = refusal.message;
        outcome.page = refusal.page;
        outcome.focus = refusal.focus;
        outcome.line = refusal.line;
        return outcome;
    } catch (const Stop &stop) {
        outcome.result = Outcome::Result::Stopped;
        outcome.message = stop.message;
        return outcome;
    } catch (const AppError &error) {
        outcome.result = Outcome::Result::Failed;
        outcome.message = error.message();
        return outcome;
    }

    try {
        if (rewrite)
            m_store.storeModified(records.first());
        else
            m_store.storeNew(records);
    } catch (const AppError &error) {
        outcome.result = Outcome::Result::Failed;
        outcome.message = storeFailureText(error.message());
        return outcome;
    }
    for (const PurchaseRecord &record : records) {
        outcome.masterSers << record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        outcome.sendNos << record.header.value(QStringLiteral("SENDNO")).toString();
    }
    outcome.sale.masterSer = QString::number(outcome.masterSers.last());
    outcome.sale.sendNo = outcome.sendNos.last();
    outcome.result = Outcome::Result::Stored;
    return outcome;
}

QString SaleRegistration::storeFailureText(const QString &driverText) const
{
    const EngineIoFailure failure = EngineIoFailureOf(driverText);
    if (failure != EngineIoFailure::None)
        return EngineIoFailureText(failure, m_store.databaseName())
            + QStringLiteral("\r\nこの販売は登録されていません。\r\n\r\n") + driverText;
    const QString lower = driverText.toLower();
    if (lower.contains(QLatin1String("lock conflict")) || lower.contains(QLatin1String("deadlock")))
        return driverText + QStringLiteral("\r\n送信処理と重なりました。もう一度登録してください。");
    return driverText;
}

QList<PurchaseRecord> SaleRegistration::checkParts(Outcome &outcome)
{
    Sale &sale = outcome.sale;
    VisitorEntry &entry = sale.entry;
    const bool rewrite = !sale.masterSer.isEmpty();
    const bool newSale = sale.formMode == QStringLiteral("新規");
    const QDateTime now = m_clock();
    const QDate today = now.date();
    const int parts = partCount(int(sale.lines.size()));
    QList<PurchaseRecord> records;

    for (int part = 0; part < parts; ++part) {
        if (rewrite) {
            bool ok = false;
            const qint64 key = sale.masterSer.toLongLong(&ok);
            if (!ok)
                refuse(QStringLiteral("修正するデータが見つかりません。"));
            if (m_store.httpStatusOf(key) == QStringLiteral("201"))
                throw Stop { kAccepted };
        }

        if (newSale) {
            if (sale.totals.sumTotal < TaxFreeVerdict::kMinimum)
                refuse(QStringLiteral("購入金額が5,000円未満のため、免税販売に該当しません。"));
            if (sale.totals.consumTotal > TaxFreeVerdict::kCeiling)
                refuse(QStringLiteral("消耗品購入金額が500,001円以上のため、免税販売に該当しません。"));
            const auto small = [](qint64 total) { return total >= 1 && total <= 4999; };
            if ((small(sale.totals.consumTotal) || small(sale.totals.generalTotal))
                && sale.totals.sumTotal >= TaxFreeVerdict::kMinimum) {
                ask(mixedSaleText(), outcome);
                for (GoodsLine &line : sale.lines)
                    line.goodsType = GoodsLine::GoodsType::Consumables;
                sale.totals = TaxFreeVerdict::totalsOf(sale.lines);
            }
        }
        // The visitor's other sales of the day, after a conversion moved general goods over.
        {
            QString nation = entry.nation.trimmed().toUpper();
            if (nation == QLatin1String("D"))
                nation = QStringLiteral("DEU");
            const qint64 except = rewrite ? sale.masterSer.toLongLong() : -1;
            const qint64 stored = m_store.consumablesOfVisitor(
                entry.sellDate, nation, entry.passportNo, entry.landingPermitNo, except);
            if (stored + sale.totals.consumTotal > TaxFreeVerdict::kCeiling)
                refuse(QStringLiteral("同一者＆同一の輸出物品販売場における消耗品購入金額が\r\n"
                                      "500,001円以上となるため免税販売に該当しません。"));
        }
        if (newSale && sale.totals.generalTotal > 1000000)
            AppMessageDlg(generalOverMillionText(), MsgKind::Confirmation, MsgButton::OK);

        QVariantMap h;
        // 1-4
        const QString senderId = m_settings.text(SettingKey::SenderId);
        if (senderId.size() != 21)
            refuse(QStringLiteral("「送信者識別符号」が21桁ではありません。"));
        if (hasCharOutside(senderId, QStringLiteral("0-9")))
            refuse(QStringLiteral(
                "「送信者識別符号」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字"));
        h[QStringLiteral("SENDERID")] = senderId;
        h[QStringLiteral("SENDERIDTYPE")] = QString::number(m_settings.integer(SettingKey::SenderIdType));
        h[QStringLiteral("SENDNO")] = rewrite ? QVariant(sale.sendNo) : QVariant();
        h[QStringLiteral("PROCEDURESID")] = QStringLiteral("A");
        h[QStringLiteral("VERSION_")] = QStringLiteral("1");
        // 5 name
        if (entry.name.isEmpty())
            refuse(QStringLiteral("「氏名」が未入力です。"), kPassportPage, QStringLiteral("nameLEdit"));
        if (hasCharOutside(entry.name, QStringLiteral("A-Z\\s")))
            refuse(
                QStringLiteral(
                    "「氏名」に使用できない文字が含まれています。\r\n使用可能文字；半角英大字　半角スペース"),
                kPassportPage, QStringLiteral("nameLEdit"));
        h[QStringLiteral("NAME")] = entry.name;
        // 6 nation
        entry.nation = entry.nation.toUpper();
        if (hasCharOutside(entry.nation, QStringLiteral("A-Z")))
            refuse(QStringLiteral(
                       "「国コード」に使用できない文字が含まれています。\r\n使用可能文字：半角英大字"),
                kPassportPage, QStringLiteral("nationLEdit"));
        if (entry.nation.trimmed() == QLatin1String("D")) {
            ask(QStringLiteral("ドイツの国コード「D」は「DEU」に置き換えられます。") + kYesNo, outcome);
            entry.nation = QStringLiteral("DEU");
        }
        if (m_lookups.CountryNameLookup(entry.nation).isEmpty())
            ask(QStringLiteral("「") + entry.nation + QStringLiteral("」は国コードリストに該当がありません。")
                    + QStringLiteral("\r\n")
                    + QStringLiteral("新しい国コードの場合、未掲載の可能性があります。") + kYesNo,
                outcome, kPassportPage, QStringLiteral("nationLEdit"));
        h[QStringLiteral("NATION")] = entry.nation;
        // 7 birth
        h[QStringLiteral("BIRTH")] = entry.birthDate;
        // 8 status
        const QString status = entry.status.toUpper();
        const QString statusFocus = QStringLiteral("statusLEdit");
        if (status.size() != 2 || m_lookups.StatusNameLookup(status).isEmpty())
            refuse(QStringLiteral("「在留資格コード」が正しくありません。"), kVisaPage, statusFocus);
        if (today >= kRuleChange && !CodeLookups::CheckOldStatusName(status).isEmpty())
            refuse(QStringLiteral("在留資格コード\r\n") + status + entry.statusName + QStringLiteral("\r\n")
                + QStringLiteral("はR5/4/1以降利用できなくなりました。"));
        if (hasCharOutside(status, QStringLiteral("0-9")))
            refuse(QStringLiteral(
                       "「在留資格コード」に使用できない文字が含まれています。\r\n使用可能文字：半角数字"),
                kVisaPage, statusFocus);
        if (status == QLatin1String("99") && entry.note.isEmpty())
            refuse(QStringLiteral("「在留資格コード」に「99その他」を設定した場合は、\r\n備考欄に在留資格等の"
                                  "記載が必要です。"),
                kPackPage, QStringLiteral("noteLEdit"));
        h[QStringLiteral("STATUS")] = status;
        // 9 landing date
        if (entry.landDate > today)
            ask(QStringLiteral("上陸年月日が未来になっています。このまま登録しますか。") + kYesNo, outcome,
                kVisaPage, QStringLiteral("landDateDTP"));
        h[QStringLiteral("LANDDATE")] = entry.landDate;
        // 10 certificate fields
        const QList<std::pair<QString, QString>> certificate = {
            { QStringLiteral("在外公館名称"), QStringLiteral("ZaigaiKoukanLEdit") },
            { QStringLiteral("本籍"), QStringLiteral("HonsekiLEdit") },
            { QStringLiteral("発給番号"), QStringLiteral("HakyuuNoLEdit") },
        };
        const QStringList certificateTexts = { entry.zaigaiKoukan, entry.honseki, entry.hakyuuNo };
        for (int i = 0; i < certificate.size(); ++i) {
            if (HasInvalidChars(certificateTexts[i]) || certificateTexts[i].contains(QStringLiteral("、")))
                refuse(QStringLiteral("「%"
                                      "1」に使用できない文字が含まれています。\r\n（「、」を使用した場合にエ"
                                      "ラーが出やすいです）")
                           .arg(certificate[i].first),
                    kVisaPage, certificate[i].second);
        }
        // 11-13 document
        h[QStringLiteral("DOCTYPE")] = entry.docType;
        const QString passportFocus = QStringLiteral("passportNoLEdit");
        if (entry.passportNo.isEmpty() && entry.landingPermitNo.isEmpty())
            refuse(QStringLiteral("「旅券番号」「許可書番号」が空白です。どちらかは必須です\r\n"
                                  "「旅券等種類」の選択項目にあわせて入力してください。"),
                kPassportPage, passportFocus);
        if (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7") }.contains(
                entry.docType)) {
            if (entry.passportNo.size() < 7)
                refuse(QStringLiteral("「旅券番号」の桁数が正しくありません。\r\n7桁未満の場合は、先頭に0を入"
                                      "力し7桁にしてください。"),
                    kPassportPage, passportFocus);
            if (hasCharOutside(entry.passportNo, QStringLiteral("A-Z0-9")))
                refuse(QStringLiteral("「旅券番号」に使用できない文字が含まれています。\r\n使用可能文字：半角"
                                      "英大字　半角数字"),
                    kPassportPage, passportFocus);
        }
        h[QStringLiteral("PASSPORTNO")] = nullIfEmpty(entry.passportNo);
        if (hasCharOutside(entry.landingPermitNo, QStringLiteral("a-zA-Z0-9")))
            refuse(QStringLiteral("「許可書番号」に使用できない文字が含まれています。\r\n使用可能文字：半角英"
                                  "字（大小）　半角数字"),
                kPassportPage, QStringLiteral("landingPermitNoLEdit"));
        h[QStringLiteral("LANDINGPERMITNO")] = nullIfEmpty(entry.landingPermitNo);
        // 14-17 departure
        h[QStringLiteral("PORTTYPE")] = nullIfEmpty(entry.portType);
        h[QStringLiteral("DEPARTDATE")] = entry.departDate ? QVariant(*entry.departDate) : QVariant();
        QVariant port;
        QVariant vehicle;
        if (entry.departDate && !entry.port.isEmpty()) {
            const QString code = entry.port.toUpper();
            if (m_lookups.PortNameLookup(code).isEmpty())
                refuse(QStringLiteral("「出港予定地」が正しくありません。"), kVisaPage,
                    QStringLiteral("departGroupBox"));
            if (hasCharOutside(code, QStringLiteral("A-Z")))
                refuse(QStringLiteral(
                           "「出国予定地」に使用できない文字が含まれています。\r\n使用可能文字：半角英大字"),
                    kVisaPage, QStringLiteral("departGroupBox"));
            port = code;
        }
        if (entry.departDate && !entry.vehicle.isEmpty()) {
            if (hasCharOutside(entry.vehicle, QStringLiteral("a-zA-Z0-9")))
                refuse(QStringLiteral("「出国予定便」に使用できない文字が含まれています。\r\n使用可能文字：半"
                                      "角英字（大小）　半角数字"),
                    kVisaPage, QStringLiteral("vehicleLEdit"));
            vehicle = entry.vehicle;
        }
        h[QStringLiteral("PORT")] = port;
        h[QStringLiteral("VEHICLE")] = vehicle;
        // 18-23 shop settings
        const QString shopId = m_settings.text(SettingKey::ShopId);
        if (shopId.size() != 21)
            refuse(QStringLiteral("「販売場識別符号」が21桁ではありません。"));
        if (hasCharOutside(shopId, QStringLiteral("0-9")))
            refuse(QStringLiteral(
                "「販売場識別符」に使用できない文字が含まれています。\r\n使用可能文字：半角数字"));
        h[QStringLiteral("SHOPID")] = shopId;
        const QString shopType = QString::number(m_settings.integer(SettingKey::ShopType));
        h[QStringLiteral("SHOPTYPE")] = shopType;
        h[QStringLiteral("SUMORNOT")] = shopType == QLatin1String("1")
            ? QVariant(QString::number(m_settings.integer(SettingKey::SumOrNot)))
            : QVariant();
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
            h[field.column] = text;
        }
        // 24-28 sale
        if (entry.sellDate > today)
            ask(QStringLiteral("譲渡年月日が未来になっています。このまま登録しますか。") + kYesNo, outcome,
                kPackPage, QStringLiteral("sellDateDTP"));
        h[QStringLiteral("SELLDATE")] = entry.sellDate;
        h[QStringLiteral("SELLTIME")] = entry.sellTime;
        if (hasCharOutside(entry.receiptNo, QStringLiteral(" -~")))
            refuse(QStringLiteral("「レシート伝票番号」に使用できない文字が含まれています。\r\n使用可能文字："
                                  "半角英字（大小）半角数字 "
                                  "半角記号（!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~） 半角スペース"),
                kPackPage, QStringLiteral("receiptNoLEdit"));
        h[QStringLiteral("RECEIPTNO")] = nullIfEmpty(entry.receiptNo);
        h[QStringLiteral("TRANSORNOT")] = entry.transOrNot;
        QVariant transName;
        if (entry.transOrNot == QLatin1String("1")) {
            if (entry.transName.isEmpty())
                refuse(QStringLiteral("「運送事業者氏名名称」を入力してください。"), kPackPage,
                    QStringLiteral("transNameLEdit"));
            if (HasInvalidChars(entry.transName))
                refuse(halfKanaText(QStringLiteral("運送事業者氏名名称")), kPackPage,
                    QStringLiteral("transNameLEdit"));
            transName = entry.transName;
        }
        h[QStringLiteral("TRANSNAME")] = transName;

        // Every line of the whole sale is confirmed, whichever part it belongs to.
        for (const GoodsLine &line : sale.lines) {
            if (line.state != GoodsLine::State::Set)
                refuse(QString::number(line.number) + QStringLiteral("行目　変更中です。確定してください。"),
                    kGoodsPage, QStringLiteral("NLabel"), line.number);
        }

        const GoodsLines partLines = sale.lines.mid(part * kPartLines, kPartLines);
        qint64 general = 0;
        qint64 consum = 0;
        qint64 lqTotal = 0;
        qint64 lqTotalNum = 0;
        bool liquor = false;
        for (const GoodsLine &line : partLines) {
            (line.goodsType == GoodsLine::GoodsType::General ? general : consum) += line.linePrice;
            if (line.liquor) {
                liquor = true;
                lqTotal += line.linePrice;
                lqTotalNum += line.lqBottles;
            }
        }
        const QString tooLarge
            = QStringLiteral("合計金額が登録できる上限（2,147,483,647円）を超えています。");
        h[QStringLiteral("GENERALTOTAL")] = checkedInteger(general, tooLarge);
        h[QStringLiteral("CONSUMTOTAL")] = checkedInteger(consum, tooLarge);
        h[QStringLiteral("LQEXEMPTORNOT")] = liquor ? QStringLiteral("1") : QStringLiteral("0");
        h[QStringLiteral("LQTOTAL")] = checkedInteger(lqTotal, tooLarge);
        h[QStringLiteral("LQTOTALNUM")] = checkedInteger(lqTotalNum, tooLarge);

        // Note, with the certificate's confirmation text from the rule change on.
        QString note = entry.note;
        int limit = 30;
        if (today >= kRuleChange) {
            note += ConfirmationNote::separatorOf(entry.note, sale.confirmationText) + sale.confirmationText;
            limit = 80;
        }
        if (note.size() > limit) {
            ask(QStringLiteral("「備考」文字数制限%1文字を超えています。超えているものは切り捨てられます。")
                        .arg(limit)
                    + kYesNo,
                outcome);
            note = note.left(limit);
        }
        if (HasInvalidChars(note))
            refuse(halfKanaText(QStringLiteral("備考")), kPackPage, QStringLiteral("noteLEdit"));
        h[QStringLiteral("NOTE")] = nullIfEmpty(note);
        if (rewrite)
            h[QStringLiteral("MASTER_SER")] = sale.masterSer.toLongLong();

        PurchaseRecord record;
        record.header = h;
        int serial = 0;
        for (const GoodsLine &line : partLines) {
            const int n = line.number;
            const QString lineNo = QString::number(n);
            if (line.goodsName.isEmpty())
                refuse(lineNo + QStringLiteral("行目　商品名を入力してください。"), kGoodsPage,
                    QStringLiteral("goodsNameEdit"), n);
            if (HasInvalidChars(line.goodsName))
                refuse(
                    halfKanaText(QStringLiteral("商品名")), kGoodsPage, QStringLiteral("goodsNameEdit"), n);
            const QString jan = line.janCode.trimmed();
            if (hasCharOutside(jan, QStringLiteral("0-9")))
                refuse(
                    QStringLiteral("「JAN」に半角数字以外の文字が含まれています。\r\n使用可能文字：半角数字"),
                    kGoodsPage, QStringLiteral("janCodeEdit"), n);
            if (HasInvalidChars(line.unit))
                refuse(halfKanaText(QStringLiteral("単位")), kGoodsPage, QStringLiteral("unitComboBox"), n);
            if (line.liquor && m_lookups.lqCodeNameLookup(line.lqCode).isEmpty())
                refuse(lineNo + QStringLiteral("行目　（酒税）品目分類がただしくありません。"), kGoodsPage,
                    QStringLiteral("lqCodeEdit"), n);
            const QString amountTooLarge
                = lineNo + QStringLiteral("行目　金額が登録できる上限を超えています。");
            QVariantMap d;
            d[QStringLiteral("SERIAL")] = ++serial;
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
            d[QStringLiteral("LQCODE")] = line.liquor ? QVariant(line.lqCode) : QVariant();
            // The column holds whole degrees: 12.9 is stored as 12.
            d[QStringLiteral("LQALCOHOL")] = line.liquor ? line.lqAlcoholTenths / 10 : 0;
            d[QStringLiteral("LQTAXRATE")] = line.liquor ? checkedInteger(line.lqTaxRate, amountTooLarge,
                                                 kGoodsPage, QStringLiteral("lqTaxRateNEdit"), n)
                                                         : 0;
            d[QStringLiteral("LQCAPACITY")] = line.liquor ? checkedInteger(line.lqCapacity, amountTooLarge,
                                                  kGoodsPage, QStringLiteral("lqCapacityNEdit"), n)
                                                          : 0;
            d[QStringLiteral("LQNUMBER")] = line.liquor ? line.lqBottles : 0;
            record.details << d;
        }
        records << record;
    }
    return records;
}

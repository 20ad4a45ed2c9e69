/*
 * Takes a sale through checks of the whole form, the database readings, the checks that build one
 * record per part, and the write; the first stage that fails ends it. The Outcome carries its own
 * copy of the sale, which starts as the one given and ends as the form should show it. AppError,
 * SaleRefusal and SaleStop are caught between the stages and become results, so the caller tells
 * the cases apart by Outcome::Result.
 */
#include "sales_desk/SaleRegistration.h"

#include "core/PurchaseRecordStore.h"
#include "sales_desk/SalePartChecks.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/EngineIoFailure.h"

// The store and the lookups are held by reference and must outlive this object; the settings are
// its own copy, so a change made meanwhile doesn't reach a running registration.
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

// 50 lines give 49 / 50 + 1 = 1 part and 51 give 50 / 50 + 1 = 2. Zero needs its own case, because
// -1 / 50 is 0 in C++ and the formula would give one part.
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
        + kSaleYesNo;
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

// The checks of the whole form come first because they need no database, and their order decides
// which message the clerk sees when several would apply.
SaleRegistration::Outcome SaleRegistration::registerSale(const Sale &sale)
{
    Outcome outcome;
    outcome.sale = sale;
    // Leaves outcome.sale as it was given, so a refusal here changes no entry on the form.
    const auto refused = [&](const QString &message, const QString &page = {}, const QString &focus = {}) {
        outcome.result = Outcome::Result::Refused;
        outcome.message = message;
        outcome.page = page;
        outcome.focus = focus;
        return outcome;
    };
    const VisitorEntry &entry = sale.entry;
    // The key decides this, not the form mode: a cancellation or a reuse has no MASTER_SER and is
    // stored as a new record.
    const bool rewrite = !sale.masterSer.isEmpty();

    if (m_dbMode == DbMode::HqBrowse)
        return refused(PurchaseRecordStore::browseRefusalText());
    if (sale.formMode == QStringLiteral("確認"))
        return refused(QStringLiteral("送信済みデータのため、データ訂正は行えません。"));
    if (sale.lines.isEmpty())
        return refused(noLinesText(), SalePages::goods);
    // A rewrite replaces a single record, and only the first one built is handed to storeModified,
    // so the lines must fit into one part.
    if (rewrite && sale.lines.size() > kPartLines)
        return refused(tooManyModifiedLinesText(), SalePages::goods);
    if (sale.totals.sumTotal != entry.receiptSum)
        return refused(QStringLiteral("\"レシート合計\"と\"総合計\"が一致しません。確認してください。"), {},
            QStringLiteral("ReceiptSumNEdit"));
    if (!entry.BirthChangeCheck)
        return refused(
            QStringLiteral("誕生日を選択していません。"), SalePages::passport, QStringLiteral("birthDTP"));
    if (!entry.landDateChangeCheck)
        return refused(
            QStringLiteral("上陸年月日を選択していません。"), SalePages::visa, QStringLiteral("landDateDTP"));
    // Asked only of a new sale. The caption's last character, its mark, is cut off for the
    // message; an empty caption is cut by 0, since chopped must not be asked for more characters
    // than there are.
    if (sale.shoumeiEnabled && !entry.ShoumeiDateChangeCheck && sale.formMode == QStringLiteral("新規"))
        return refused(
            sale.label34.chopped(sale.label34.isEmpty() ? 0 : 1) + QStringLiteral("を選択していません。"),
            SalePages::visa, QStringLiteral("ShoumeiDTP"));

    // What the checks read, read before the first question in one transaction: none stays open
    // while a question is on screen (its event loop runs timers that use the same connection).
    SaleCodeNames names(m_lookups);
    SaleReadings readings;
    try {
        bool widen = false;
        // Whether the note needs widening is only found out inside this transaction; the widening
        // itself waits until the transaction is over.
        m_store.readTogether([&] {
            widen = m_store.noteNeedsWidening();
            SalePartChecks::readCodeNames(sale, names);
            readings = readingsOf(sale);
        });
        if (widen)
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
        // One object checks all parts, and the clock is read once, so every part is judged by the
        // same date even when a question stays open past midnight.
        SalePartChecks checks(outcome, m_settings, names, readings, m_clock().date());
        // Every part is built before any is stored, so a refusal in the second part doesn't leave
        // the first one in the database.
        for (int part = 0; part < partCount(int(sale.lines.size())); ++part)
            records << checks.recordOf(part);
    } catch (const SaleRefusal &refusal) {
        // Reported as Failed and not as Refused, which makes the form show it as a data error and
        // keep the text in its status labels.
        outcome.result = Outcome::Result::Failed;
        outcome.message = refusal.message;
        outcome.page = refusal.page;
        outcome.focus = refusal.focus;
        outcome.line = refusal.line;
        return outcome;
    } catch (const SaleStop &stop) {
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
    // The keys are taken from the headers only after the write, because new records get theirs
    // while they are stored.
    for (const PurchaseRecord &record : records) {
        outcome.masterSers << record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        outcome.sendNos << record.header.value(QStringLiteral("SENDNO")).toString();
    }
    // The form can show one key, and the last part's is taken: 120 lines make three parts, and the
    // third one's number appears.
    outcome.sale.masterSer = QString::number(outcome.masterSers.last());
    outcome.sale.sendNo = outcome.sendNos.last();
    outcome.result = Outcome::Result::Stored;
    return outcome;
}

// The stored status is read only for a rewrite whose key is a number. The visitor's consumables
// are read for every sale, with -1 in place of the key when the sale is new.
SaleReadings SaleRegistration::readingsOf(const Sale &sale) const
{
    SaleReadings readings;
    const bool rewrite = !sale.masterSer.isEmpty();
    bool keyOk = false;
    const qint64 key = sale.masterSer.toLongLong(&keyOk);
    if (rewrite && keyOk)
        readings.rewrittenStatus = m_store.httpStatusOf(key);
    // No part of this sale is stored yet, so none of them is counted.
    readings.visitorConsumables
        = m_store.consumablesOfVisitor(sale.entry.sellDate, SalePartChecks::dayCheckNation(sale.entry),
            sale.entry.passportNo, sale.entry.landingPermitNo, rewrite ? key : -1);
    return readings;
}

// An engine I/O failure is looked for first, then a clash with another transaction; any other text
// is returned unchanged. The driver's own words are kept in every case.
QString SaleRegistration::storeFailureText(const QString &driverText) const
{
    const EngineIoFailure failure = EngineIoFailureOf(driverText);
    if (failure != EngineIoFailure::None)
        return EngineIoFailureText(failure, m_store.databaseName())
            + QStringLiteral("\r\nこの販売は登録されていません。\r\n\r\n") + driverText;
    // Lowered first so that the case of the driver's text doesn't matter: "Lock conflict" matches
    // as well as "lock conflict".
    const QString lower = driverText.toLower();
    if (lower.contains(QLatin1String("lock conflict")) || lower.contains(QLatin1String("deadlock")))
        return driverText + QStringLiteral("\r\n送信処理と重なりました。もう一度登録してください。");
    return driverText;
}

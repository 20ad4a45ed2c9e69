/*
 * Runs a registration from the register button and carries its result back to the form.
 * RegisterSale gathers the form into a Sale with saleOnForm, hands it to SaleRegistration, and
 * lets applyToForm write back what the checks changed before any result message is shown. Only a
 * stored sale goes on to the printing and the reset; after anything else the entries stay and the
 * field concerned is shown. The goods lines are read from the form again after registration, so
 * the order of these steps matters.
 */
#include "sales_desk/SaleRegistrationWiring.h"

#include "core/CodeLookups.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/SaleTotalsBar.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/AppMessageDlg.h"
#include "shared/WaitCursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>

namespace {

// The hourglass until the registration ends, on every way out.

} // namespace

// The form's register button must already exist. The hidden second button is placed under the same
// parent and starts the same registration without the warnings about the send settings.
SaleRegistrationWiring::SaleRegistrationWiring(TkstlMainForm &form, KestrelSettings &settings)
    : QObject(&form)
    , m_form(form)
    , m_settings(settings)
{
    QPushButton *sendButton = form.sendButton();
    m_sendButton2 = new QPushButton(QStringLiteral("送信テスト"), sendButton->parentWidget());
    m_sendButton2->setObjectName(QStringLiteral("SendButton2"));
    m_sendButton2->hide();
    connect(m_sendButton2, &QPushButton::clicked, this, &SaleRegistrationWiring::SendButton2Click);
    connect(sendButton, &QPushButton::clicked, this, &SaleRegistrationWiring::sendButtonClick);
}

QString SaleRegistrationWiring::sendPausedText()
{
    return QStringLiteral("現在、設定で国税庁サーバーへの送信が停止されています。");
}

QString SaleRegistrationWiring::testServerText()
{
    return QStringLiteral("設定で国税庁”テストサーバー”へ送信が選択されています。\r\n\r\n"
                          "初期設定では、テスト送信が選択されています。\r\n"
                          "設定の「国税庁テストサーバーへ送信」へのチェックを外してください。");
}

QString SaleRegistrationWiring::consumablesOfferText()
{
    return QStringLiteral("消耗品があります。消耗品リストを印刷しますか。\r\n\r\n"
                          "包装後、中身の確認が困難もしくは見えない場合は、\r\n"
                          "消耗品リストを包装外側に貼り付けする必要があります。");
}

QString SaleRegistrationWiring::notConnectedText()
{
    return QStringLiteral("データベースと未接続です。データベース設定やネットワークを確認してください。");
}

// The warnings only inform: whichever of them appear, the registration follows. They are limited
// to the main PC, and both can come one after the other.
void SaleRegistrationWiring::sendButtonClick()
{
    const KestrelSettingsValues values = m_settings.values();
    if (values.isMainPc()) {
        if (values.flag(SettingKey::SendPause))
            AppMessageDlg(sendPausedText(), MsgKind::Warning, MsgButton::OK);
        if (values.flag(SettingKey::SendTestServer))
            AppMessageDlg(testServerText(), MsgKind::Warning, MsgButton::OK);
    }
    SendButton2Click();
}

// Printing comes before ACButtonClick, because the reset empties the goods lines.
void SaleRegistrationWiring::SendButton2Click()
{
    if (!RegisterSale())
        return;
    // Read after the registration, so lines that it converted to consumables count for the offer
    // below.
    const GoodsLines lines = m_form.goodsLines();
    const bool consumables = std::any_of(lines.begin(), lines.end(),
        [](const GoodsLine &line) { return line.goodsType == GoodsLine::GoodsType::Consumables; });
    // The question comes last in the condition, so the clerk is asked only when there are
    // consumables and the setting is on.
    if (consumables && m_settings.flag(SettingKey::ConsumAutoPrintOut)
        && AppMessageDlg(consumablesOfferText(), MsgKind::Information, MsgButton::Yes | MsgButton::No)
            == MsgButton::Yes)
        m_form.ConsumPrtBitBtnClick();
    if (m_settings.flag(SettingKey::GoodsAutoPrintOut))
        m_form.GoodsPrtBitBtnClick();
    m_form.ACButtonClick();
    // Thanks only for a stored sale, never after a refusal.
    if (m_form.hooks().showThanks)
        m_form.hooks().showThanks();
}

// The totals are computed from the very lines that are handed over, so the two can't disagree.
// MASTER_SER is trimmed because an empty one is what marks a sale not stored yet.
SaleRegistration::Sale SaleRegistrationWiring::saleOnForm() const
{
    SaleRegistration::Sale sale;
    sale.formMode = m_form.saleRecall().formMode();
    sale.masterSer = m_form.goodsLinesPanel()->MasterSerLabel()->text().trimmed();
    sale.sendNo = m_form.saleRecall().sendNoLEdit()->text();
    sale.entry = m_form.visitorEntry();
    sale.lines = m_form.goodsLines();
    sale.totals = TaxFreeVerdict::totalsOf(sale.lines);
    sale.confirmationText = m_form.visitorPages().confirmationNote().text;
    sale.shoumeiEnabled = sale.entry.certificateDateEnabled;
    sale.label34 = m_form.visitorPages().label34Text();
    return sale;
}

bool SaleRegistrationWiring::RegisterSale()
{
    KestrelDatabase &database = m_form.database();
    m_form.DBCheckConnect_Reconnect();
    // The false argument keeps Qt from opening the connection, so isOpen tells whether the
    // reconnect above succeeded.
    QSqlDatabase connection = QSqlDatabase::database(database.localConnectionName(), false);
    if (!connection.isOpen()) {
        AppMessageDlg(notConnectedText(), MsgKind::Error, MsgButton::OK);
        return false;
    }
    // Declared outside the block so that it outlives the store and the wait cursor, which are gone
    // before the result's message appears.
    SaleRegistration::Outcome outcome;
    {
        WaitCursor wait;
        // The store and the registration both take the time from the form, so they follow the same
        // clock.
        PurchaseRecordStore store(database, [this] { return m_form.now(); });
        CodeLookups lookups(connection);
        SaleRegistration registration(
            store, lookups, m_settings.values(), database.mode(), [this] { return m_form.now(); });
        outcome = registration.registerSale(saleOnForm());
    }
    // Done for every result, not just a stored one: changes the clerk agreed to before a later
    // check failed stay on the form.
    applyToForm(outcome);
    using Result = SaleRegistration::Outcome::Result;
    switch (outcome.result) {
    case Result::Stored:
        return true;
    case Result::Refused:
        AppMessageDlg(outcome.message, MsgKind::Warning, MsgButton::OK);
        break;
    // The same text goes into StatusLabel, so it can still be read once the dialog is closed.
    case Result::Failed: {
        const QString text = SaleRegistration::dataErrorText(outcome.message);
        AppMessageDlg(text, MsgKind::Warning, MsgButton::OK);
        m_form.visitorPages().StatusLabel()->setText(text);
        m_form.saleTotals().StatusLabel2()->setText(SaleRegistration::statusLabel2ErrorText());
        break;
    }
    case Result::Stopped:
        if (!outcome.message.isEmpty())
            AppMessageDlg(outcome.message, MsgKind::Warning, MsgButton::OK);
        break;
    }
    // Comes after the message, so the field is shown when the clerk returns to the form.
    m_form.showRegistrationField(outcome.page, outcome.focus, outcome.line);
    return false;
}

// Compares the outcome with the form as it stands and touches only what differs.
void SaleRegistrationWiring::applyToForm(const SaleRegistration::Outcome &outcome)
{
    const SaleRegistration::Sale before = saleOnForm();
    if (outcome.sale.entry.nation != before.entry.nation)
        m_form.visitorPages().setNationText(outcome.sale.entry.nation);
    bool converted = false;
    const QList<TKstlGoodsFrame *> &frames = m_form.goodsLinesPanel()->goodsFrameList();
    // Line i belongs to frame i; the entry line's frame has no line of its own. The bound on the
    // frames and value(i), which gives a default line past the end, keep the indexes valid.
    for (int i = 0; i < outcome.sale.lines.size() && i < frames.size(); ++i) {
        if (outcome.sale.lines[i].goodsType == GoodsLine::GoodsType::Consumables
            && before.lines.value(i).goodsType != GoodsLine::GoodsType::Consumables) {
            // The radio button alone only changes the frame's choice; Button1Click then confirms
            // the line with it, as a recall does.
            frames[i]->goodsType2RB->setChecked(true);
            frames[i]->Button1Click();
            converted = true;
        }
    }
    // The sums are renewed once after all conversions, not for each line.
    if (converted)
        m_form.SumButtonClick();
    // The keys are set only after a successful write. With a key on the form, another try after a
    // failure would be taken for a rewrite of a stored record.
    if (outcome.stored()) {
        m_form.goodsLinesPanel()->MasterSerLabel()->setText(outcome.sale.masterSer);
        m_form.saleRecall().sendNoLEdit()->setText(outcome.sale.sendNo);
    }
}

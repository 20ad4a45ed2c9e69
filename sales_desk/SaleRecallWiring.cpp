/*
 * Switches the main window between a blank new sale and a stored record recalled to look at,
 * modify, cancel or reuse. The send-result buttons and the send log's double click all lead to
 * LoadSaleRecord, which reads the record through SaleRecall, resets the window with ACButtonClick,
 * sets the mode and only then fills the visitor pages and goods lines. The mode is held as
 * SendFlagLabel's text: setMode writes it and formMode reads it back, so the caption is also
 * state. MasterSerLabel and the send number field are state too, because registration reads both
 * from the form.
 */
#include "sales_desk/SaleRecallWiring.h"

#include "core/CodeLookups.h"
#include "core/KestrelDatabase.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/ExplanationWiring.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProgressForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/SqlHelpers.h"
#include "shared/WaitCursor.h"
#include "transmission/SendStatusPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QToolButton>
#include <memory>
#include <optional>

// The form's visitor pages and send status panel must already exist, since both are used here. The
// form is the parent of this object, so Qt deletes it together with the form.
SaleRecallWiring::SaleRecallWiring(TkstlMainForm &form, QBoxLayout *bottomBar)
    : QObject(&form)
    , m_form(form)
{
    setObjectName(QStringLiteral("SaleRecallWiring"));
    // Set here because LoadSaleRecord calls this hook without testing it; the other two hooks are
    // tested before use and may stay empty.
    m_hooks.dbMode = [this] { return m_form.database().mode(); };

    m_acButton = new QPushButton(resetCaption(), &form);
    m_acButton->setObjectName(QStringLiteral("ACButton"));
    m_acButton->setMinimumSize(170, 48);
    // Without focus the button stays out of the tab order, and a click leaves the focus in the
    // field being filled in.
    m_acButton->setFocusPolicy(Qt::NoFocus);
    connect(m_acButton, &QPushButton::clicked, this, &SaleRecallWiring::ACButtonClick);
    bottomBar->addWidget(m_acButton);

    auto *row = new QWidget(&form);
    row->setObjectName(QStringLiteral("sendNoPanel"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    auto *caption = new QLabel(QStringLiteral("送信番号"), row);
    caption->setObjectName(QStringLiteral("sendNoLEditLabel"));
    m_sendNo = new QLineEdit(SaleRecall::kNoSendNo, row);
    m_sendNo->setObjectName(QStringLiteral("sendNoLEdit"));
    m_sendNo->setReadOnly(true);
    m_sendNo->setFocusPolicy(Qt::NoFocus);
    m_sendNo->setFixedWidth(200);
    caption->setBuddy(m_sendNo);
    // The register button is the sale page's; registration binds its click, the mode sets its
    // caption, the verdict its enabling.
    m_sendButton = form.visitorPages().sendButton();
    line->addWidget(caption);
    line->addWidget(m_sendNo);
    line->addStretch(1);
    form.visitorPages().addToSalePage(row);

    // Asked at the moment of the call, so the pages see the current mode and not the one at
    // construction.
    form.visitorPages().hooks().isNewSale = [this] { return formMode() == SaleRecall::kNew; };
    connect(form.sendStatusPanel()->SendTimeListBox(), &QListWidget::itemDoubleClicked, this,
        &SaleRecallWiring::SendTimeListBoxDblClick);
}

QString SaleRecallWiring::resetCaption()
{
    return QStringLiteral("入力データクリア\r\n 最初から始める");
}

QString SaleRecallWiring::modifyEndCaption()
{
    return QStringLiteral("修正を終了して\r\n最初から始める");
}

QString SaleRecallWiring::lookEndCaption()
{
    return QStringLiteral("確認を終了して\r\n最初から始める");
}

QString SaleRecallWiring::lineFailureText()
{
    return QStringLiteral("商品情報を読み込めなかったため、入力データをクリアしました。\r\n"
                          "もう一度読み込んでください。");
}

QString SaleRecallWiring::readFailureText()
{
    // Ends with a line break because LoadSaleRecord appends the failure's own message.
    return QStringLiteral("データを読み込めませんでした。\r\n");
}

QString SaleRecallWiring::formMode() const
{
    return m_form.goodsLinesPanel()->SendFlagLabel()->text();
}

void SaleRecallWiring::setMode(const QString &mode)
{
    m_form.goodsLinesPanel()->SendFlagLabel()->setText(mode);
}

// Also the first step of every successful recall and the clean-up after a failed one, so whatever
// a recall fills in must be emptied here.
void SaleRecallWiring::ACButtonClick()
{
    // The reset of the first show comes before the window's first picture: no one waits at a cursor
    // yet, and loading the animated one held that picture back.
    std::optional<WaitCursor> cursor;
    // The optional is declared outside the condition so that the cursor, once made, lasts to the
    // end of the reset.
    if (m_form.firstPictureShown())
        cursor.emplace();
    VisitorPages &pages = m_form.visitorPages();
    m_sendNo->setText(SaleRecall::kNoSendNo);
    // ConsumPrtButton is made visible here once the printed lists are built.
    pages.resetFields(m_form.now());
    setMode(SaleRecall::kNew);
    m_sendButton->setText(QStringLiteral("登録"));
    m_sendButton->setEnabled(false);
    m_acButton->setText(resetCaption());
    // An empty MASTER_SER makes the next registration store a new record; a leftover one would
    // make it rewrite the record looked at before.
    m_form.goodsLinesPanel()->MasterSerLabel()->clear();
    m_form.ClearGoodsLines();
    m_form.GoodsLineSet(nullptr, false);
    m_form.goodsLinesPanel()->SpeedButton3Click();
    m_form.SumButtonClick();
    m_form.explanation().chooseEnglish();
    pages.UpdateConfirmationNote();
    m_form.showFirstPage();
}

// Until the record is read whole, every return leaves the sale on the window as it was; a failure
// while filling the lines leaves a blank new sale instead. A record that isn't found gives false
// without a message, whatever `silent` says.
bool SaleRecallWiring::LoadSaleRecord(const QString &Key, int Mode, bool ByMasterSer, bool silent)
{
    m_form.DBCheckConnect_Reconnect();
    const QString connection = TkstlMainForm::kKstlIBDb1;
    // The false argument keeps Qt from opening the connection itself, so this tests the state that
    // the reconnect left.
    if (!ConnectionAnswers(QSqlDatabase::database(connection, false))) {
        if (!silent)
            AppMessageDlg(KestrelDatabase::kStopped, MsgKind::Error, MsgButton::OK);
        return false;
    }

    auto progress = std::make_unique<TkstlProgressForm>(&m_form);
    progress->show();
    if (m_hooks.progressShown)
        m_hooks.progressShown(progress.get());
    const WaitCursor cursor;
    QWidget *goodsArea = m_form.goodsLinesPanel();
    goodsArea->setUpdatesEnabled(false);
    // Runs on every way out: repainting comes back on and the progress window closes before
    // SpeedButton2Click is called. The guard is declared after `progress` and `cursor`, so it runs
    // while both still exist.
    const auto resume = qScopeGuard([&] {
        goodsArea->setUpdatesEnabled(true);
        progress.reset();
        m_form.goodsLinesPanel()->SpeedButton2Click();
    });

    const DbMode dbMode = m_hooks.dbMode();
    const PurchaseRecordStore store(connection, dbMode);
    const auto mode = static_cast<SaleRecall::Mode>(Mode);
    const SaleRecall::Outcome outcome
        = SaleRecall(store, dbMode).recall(Key, mode, ByMasterSer, [&](int rows) {
              // One step stands for the header and one for each goods line: 3 rows give a range of
              // 0 to 4 that starts at 1, leaving three steps for fillLines.
              progress->ProgressBar1->setRange(0, rows + 1);
              progress->ProgressBar1->setValue(1);
          });
    switch (outcome.result) {
    case SaleRecall::Outcome::Result::NotFound:
        return false;
    case SaleRecall::Outcome::Result::Refused:
        if (!silent)
            AppMessageDlg(outcome.message, MsgKind::Warning, MsgButton::OK);
        return false;
    case SaleRecall::Outcome::Result::Failed:
        if (!silent)
            AppMessageDlg(readFailureText() + outcome.message, MsgKind::Error, MsgButton::OK);
        return false;
    case SaleRecall::Outcome::Result::Loaded:
        break;
    }

    // Read whole: only now does the window change.
    const SaleRecall::Sale &sale = outcome.sale;
    // Must come before the mode, keys and captions are set, because the reset puts all of them
    // back to those of a new sale.
    ACButtonClick();
    setMode(sale.formMode);
    // A cancellation or a reuse keeps the captions that the reset has just set.
    if (sale.formMode == SaleRecall::kModify) {
        m_sendButton->setText(QStringLiteral("修正登録"));
        m_acButton->setText(modifyEndCaption());
    } else if (sale.formMode == SaleRecall::kLook) {
        m_acButton->setText(lookEndCaption());
    }
    // Empty for a cancellation or a reuse, so registering stores a new record; in mode 1 the key
    // makes it a rewrite.
    m_form.goodsLinesPanel()->MasterSerLabel()->setText(sale.masterSer);
    m_sendNo->setText(sale.sendNo);
    // Warnings from here are shown even in a silent recall.
    m_form.visitorPages().loadRecalled(sale.entry, sale.confirmation,
        [](const QString &warning) { AppMessageDlg(warning, MsgKind::Warning, MsgButton::OK); });
    if (!fillLines(sale, *progress)) {
        // Never a half-loaded record that registration would save over the stored one.
        ACButtonClick();
        if (!silent)
            AppMessageDlg(lineFailureText(), MsgKind::Warning, MsgButton::OK);
        return false;
    }
    // ReceiptSumNEdit holds the lines' total (loadRecalled), which the confirmed lines add up to.
    return true;
}

// Puts each line into the last frame, the entry line, and confirms it as the clerk would; the next
// turn again takes the last frame, so the order of the lines is kept. On false the lines confirmed
// so far stay in the panel, and the caller has to reset it.
bool SaleRecallWiring::fillLines(const SaleRecall::Sale &sale, TkstlProgressForm &progress)
{
    GoodsLinesPanel *panel = m_form.goodsLinesPanel();
    const bool look = sale.formMode == SaleRecall::kLook;
    for (const GoodsLine &line : sale.lines) {
        progress.stepIt();
        TKstlGoodsFrame *frame = panel->goodsFrameList().last();
        // Set before setLine, because the lines of a cancellation come in negated.
        if (sale.formMode == SaleRecall::kCancel)
            frame->setCancellationQuantity(true);
        frame->setLine(line);
        // Only the code comes with the line, so its name is looked up here; a failed lookup fails
        // the whole recall.
        if (line.liquor && !line.lqCode.isEmpty()) {
            try {
                frame->lqCodeNameEdit->setText(
                    CodeLookups(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false))
                        .lqCodeNameLookup(line.lqCode));
            } catch (const AppError &) {
                return false;
            }
        }
        // This only locks the widgets against the clerk; Button1Click below is called directly and
        // still confirms the line.
        if (look) {
            frame->DelSpeedButton->setEnabled(false);
            frame->goodsPanel->setEnabled(false);
        }
        if (!frame->Button1Click(nullptr))
            return false;
    }
    // What remains last is the empty entry line; hidden, it offers no way to add goods to a record
    // that is only looked at.
    if (look)
        panel->goodsFrameList().last()->hide();
    return true;
}

// A given key is returned as it is. Without one the grid's row decides, and a row with a blank
// SHOPID counts as no row.
std::optional<QString> SaleRecallWiring::resultRowKey(const QString &masterSer) const
{
    if (!masterSer.isEmpty())
        return masterSer;
    const auto row = m_hooks.currentResultRow ? m_hooks.currentResultRow() : std::nullopt;
    if (!row || row->first.trimmed().isEmpty())
        return std::nullopt;
    return row->second.trimmed();
}

void SaleRecallWiring::Button1Click(const QString &masterSer)
{
    const auto key = resultRowKey(masterSer);
    if (key && LoadSaleRecord(*key, 1, true))
        m_form.showFirstPage();
}

void SaleRecallWiring::Button9Click(const QString &masterSer)
{
    const auto key = resultRowKey(masterSer);
    if (key && LoadSaleRecord(*key, 0, true))
        m_form.showFirstPage();
}

// The key is settled first, so no warning appears without a row. The warning has only an OK
// button, and the recall follows it in any case.
void SaleRecallWiring::Button10Click(const QString &masterSer)
{
    const auto key = resultRowKey(masterSer);
    if (!key)
        return;
    AppMessageDlg(SaleRecall::reuseWarningText(), MsgKind::Warning, MsgButton::OK);
    if (LoadSaleRecord(*key, 2, true))
        m_form.showFirstPage();
}

// Only log entries that begin with the marker can be recalled. The marker has 5 characters, so the
// 17 characters from position 5 are taken as the SENDNO and any text after them is ignored.
void SaleRecallWiring::SendTimeListBoxDblClick()
{
    const QListWidgetItem *item = m_form.sendStatusPanel()->SendTimeListBox()->currentItem();
    if (!item)
        return;
    const QString text = item->text();
    const QString marker = QStringLiteral("送信番号:");
    if (!text.startsWith(marker))
        return;
    LoadSaleRecord(text.mid(marker.size(), 17), 1, false, true);
}

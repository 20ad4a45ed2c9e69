/*
 * Passes the window's sale calls on to the parts that carry them out, and joins those parts where
 * one needs another's data. SumButtonClick gathers the goods lines, the visitor pages' state and
 * the settings, has TaxFreeVerdict decide, and gives the result to both the totals bar and the
 * visitor pages. bindPrintedLists supplies the printed lists with the same kind of data through
 * hooks. Most calls use their part without a null check, so the parts must be created before the
 * calls reach them.
 */
#include "sales_desk/TkstlMainForm.h"

#include "capture/NationCodes.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsButtonsWiring.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/SaleRegistrationWiring.h"
#include "sales_desk/SaleTotalsBar.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TaxFreeVerdict.h"
#include "sales_desk/VisitorPages.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// The window's calls into the parts of the sale it holds: the visitor pages, the goods lines and
// their buttons, the verdict, the printed lists, the recall and the registration.

VisitorEntry TkstlMainForm::visitorEntry() const
{
    return m_visitorPages->entry();
}

bool TkstlMainForm::ReadPassportMRZ(const QString &S, bool Err_Output)
{
    return m_visitorPages->ReadPassportMRZ(S, Err_Output);
}

bool TkstlMainForm::ReadVisitJapanQR(const QString &QR_Str, bool Err_Output)
{
    return m_visitorPages->ReadVisitJapanQR(QR_Str, Err_Output);
}

QString TkstlMainForm::ConvertNationCode(const QString &code)
{
    // The leading :: picks the free function; without it the name would mean this method, which
    // would call itself without end.
    return ::ConvertNationCode(code);
}

GoodsLines TkstlMainForm::goodsLines() const
{
    return m_goodsLines->goodsLines();
}

void TkstlMainForm::GoodsLineSet(QObject *Sender, bool Edited)
{
    m_goodsLines->GoodsLineSet(Sender, Edited);
}

void TkstlMainForm::ClearGoodsLines()
{
    m_goodsLines->ClearGoodsLines();
}

void TkstlMainForm::SetActiveFrame(TKstlGoodsFrame *ActiveFrame)
{
    m_goodsLines->SetActiveFrame(ActiveFrame);
}

void TkstlMainForm::ChangegoodsFrame_Height()
{
    m_goodsLines->ChangegoodsFrame_Height();
}

void TkstlMainForm::TabSheet3Show()
{
    m_goodsLines->TabSheet3Show();
}

bool TkstlMainForm::JanCodeSearch(const QString &AJanCode)
{
    return m_goodsLines->JanCodeSearch(AJanCode);
}

void TkstlMainForm::DelStock(int index_no)
{
    m_goodsLines->DelStock(index_no);
}

// Needs m_panel7, the visitor pages and the goods lines in place, because the closing
// SumButtonClick reads the pages and lines at once to show a first verdict.
void TkstlMainForm::setUpVerdict()
{
    m_saleTotals = new SaleTotalsBar(m_panel7, findChild<QFrame *>(QStringLiteral("Panel8")),
        findChild<QFrame *>(QStringLiteral("lqSumPanel")));
    connect(m_saleTotals->Button3(), &QPushButton::clicked, this, &TkstlMainForm::SumButtonClick);
    // Lets the visitor pages ask for a new verdict by the same route as the button.
    m_visitorPages->hooks().SumButtonClick = [this] { SumButtonClick(); };
    SumButtonClick();
}

void TkstlMainForm::SumButtonClick()
{
    // Until setUpVerdict has created the totals bar, a request for a verdict does nothing.
    if (!m_saleTotals)
        return;
    TaxFreeVerdict::Input input;
    // Asks whether goods frames exist, not what is typed in them; the contents go in separately as
    // input.lines.
    input.hasLines = !m_goodsLines->goodsFrameList().isEmpty();
    input.lines = goodsLines();
    // The mode is read back from the label's displayed text, so that wording is an input to the
    // verdict and cannot be changed on its own.
    input.mode = TaxFreeVerdict::modeFromText(m_goodsLines->SendFlagLabel()->text());
    input.sixMonthShown = m_visitorPages->sixMonthShown();
    input.certificateTooOldShown = m_visitorPages->certificateTooOldShown();
    input.receiptAutoFill = m_settings->flag(SettingKey::ReceiptSumCulc);
    input.browseMode = !m_registrationAllowed;
    const TaxFreeVerdict::Result result = TaxFreeVerdict::decide(input);
    // Both displays get the same result, so the totals and the visitor pages speak of one
    // decision.
    m_saleTotals->show(result);
    m_visitorPages->showVerdict(result);
}

void TkstlMainForm::landDateDTPChange(QObject *Sender)
{
    m_visitorPages->landDateDTPChange(Sender);
}

void TkstlMainForm::UpdateCertificateFields()
{
    m_visitorPages->UpdateCertificateFields();
}

void TkstlMainForm::UpdateConfirmationNote()
{
    m_visitorPages->UpdateConfirmationNote();
}

QPushButton *TkstlMainForm::sendButton() const
{
    return m_visitorPages->sendButton();
}

QPushButton *TkstlMainForm::consumPrintButton() const
{
    return m_visitorPages->consumPrintButton();
}

QPushButton *TkstlMainForm::goodsPrintButton() const
{
    return m_visitorPages->goodsPrintButton();
}

void TkstlMainForm::ACButtonClick()
{
    m_saleRecall->ACButtonClick();
}

void TkstlMainForm::Button1Click(const QString &MasterSer)
{
    m_saleRecall->Button1Click(MasterSer);
}

void TkstlMainForm::Button9Click(const QString &MasterSer)
{
    m_saleRecall->Button9Click(MasterSer);
}

void TkstlMainForm::Button10Click(const QString &MasterSer)
{
    m_saleRecall->Button10Click(MasterSer);
}

void TkstlMainForm::SendTimeListBoxDblClick()
{
    m_saleRecall->SendTimeListBoxDblClick();
}

// The hooks fetch their values when called, so a changed setting or sale needs no new binding.
// Call this once, after the visitor pages exist: a second call would connect the print buttons
// twice and print twice per click.
void TkstlMainForm::bindPrintedLists()
{
    PrintedListsWiring::Hooks &hooks = m_printedLists.hooks();
    hooks.lines = [this] { return goodsLines(); };
    hooks.visitorEntry = [this] { return visitorEntry(); };
    hooks.shopName = [this] { return m_settings->text(SettingKey::ShopName); };
    hooks.paperSize = [this] { return m_settings->integer(SettingKey::PaperSize); };
    hooks.pdfFolder = [this] { return m_settings->text(SettingKey::PdfFolder); };
    hooks.preview = [this] { return m_settings->flag(SettingKey::PrintPreview); };
    // The recall part may not exist yet when a list is printed; the number is then empty.
    hooks.sendNo = [this] { return m_saleRecall ? m_saleRecall->sendNoLEdit()->text() : QString(); };
    connect(consumPrintButton(), &QPushButton::clicked, this, &TkstlMainForm::ConsumPrtBitBtnClick);
    connect(goodsPrintButton(), &QPushButton::clicked, this, &TkstlMainForm::GoodsPrtBitBtnClick);
}

void TkstlMainForm::ConsumPrtBitBtnClick()
{
    m_printedLists.printConsumablesList();
}

void TkstlMainForm::GoodsPrtBitBtnClick()
{
    m_printedLists.printGoodsList();
}

void TkstlMainForm::ResetMainFormButton()
{
    m_goodsButtons->ResetMainFormButton();
}

bool TkstlMainForm::SaveButtons()
{
    return m_goodsButtons->SaveButtons();
}

void TkstlMainForm::AddButtonPage(const QString &ACaption)
{
    m_goodsButtons->AddButtonPage(ACaption);
}

void TkstlMainForm::GoodsButtonClick(QObject *Sender)
{
    m_goodsButtons->GoodsButtonClick(Sender);
}

void TkstlMainForm::sendButtonClick()
{
    m_saleRegistration->sendButtonClick();
}

void TkstlMainForm::SendButton2Click()
{
    m_saleRegistration->SendButton2Click();
}

// Opens the page whose tab text equals page, then focuses the named field. An empty page keeps the
// current tab, an empty objectName stops after the page, and an unknown name of either kind
// changes nothing.
void TkstlMainForm::showRegistrationField(const QString &page, const QString &objectName, int line)
{
    for (int i = 0; !page.isEmpty() && i < m_pageControl1->count(); ++i) {
        if (m_pageControl1->tabText(i) == page)
            m_pageControl1->setCurrentIndex(i);
    }
    if (objectName.isEmpty())
        return;
    QObject *scope = this;
    const QList<TKstlGoodsFrame *> &frames = m_goodsLines->goodsFrameList();
    if (line > 0 && line <= frames.size())
        scope = frames[line - 1];
    if (auto *field = scope->findChild<QWidget *>(objectName))
        field->setFocus();
}

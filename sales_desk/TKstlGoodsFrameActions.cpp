/*
 * Carries out what the line's buttons and lookups ask for: it writes a looked-up article into the
 * controls, derives the liquor rate and the unit price without liquor tax, and confirms the line.
 * The arithmetic and refusals come from GoodsLineRules; database work, pickers and the sum go
 * through m_hooks, and an unset hook is passed over. In several handlers a non-null Sender means a
 * user's action, after which the focus moves on, while nullptr means a call from code.
 * FillFromGoods strings these handlers together and depends on their order.
 */
#include "sales_desk/TKstlGoodsFrame.h"

#include "core/GoodsLineRules.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/TNumberEdit.h"
#include "shared/WarningSound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

// What the goods line's buttons and lookups do: confirm, compute the liquor rate and unit price,
// pick codes and delete the line.

namespace {

// Runs `end` when it leaves its scope, also by an exception.
template <typename F> struct ScopeExit {
    F end;
    // Destructors are noexcept by default, so an exception thrown by `end` would end the program.
    ~ScopeExit() { end(); }
};

} // namespace

// The JAN code, quantity and unit are left alone, so a JAN refused by enterKey stays in its field
// for correction.
void TKstlGoodsFrame::ResetGoodsData()
{
    goodsNameEdit->clear();
    UnitNEdit->setAsInt64(0);
    goodsType1RB->setChecked(true);
    reduced1RB->setChecked(true);
    recomputePrice();
    lqCheckBox->setChecked(false);
    // The code's Enter logic on an empty code only empties the name; the caller sounds the one beep.
    lqCodeEdit->clear();
    lqCodeNameEdit->clear();
    // The liquor number fields are built with a minimum of 1, so an emptied liquor part holds 1
    // and not 0.
    lqAlcoholNEdit->setValue(1);
    lqTaxRateNEdit->setAsInt64(1);
    lqCapacityNEdit->setAsInt64(1);
    noteChanges();
}

// Every refusal returns false before OnAddFrame is emitted, so a refused line reaches neither the
// listeners nor the Set state.
bool TKstlGoodsFrame::Button1Click(QObject *Sender)
{
    if (goodsNameEdit->text().contains(QLatin1Char('"'))) {
        AppMessageDlg(GoodsLineRules::doubleQuoteText(), MsgKind::Custom, MsgButton::OK);
        return false;
    }
    // Code can confirm while a field still has the focus, before leaveControl has run. Both steps
    // are repeated here so that the rules judge current values.
    recomputePrice();
    convertTexts();
    if (const auto refusal = GoodsLineRules::confirmationRefusal(line())) {
        if (refusal->plainBox)
            AppMessageDlg(refusal->text, MsgKind::Custom, MsgButton::OK);
        else
            showInformation(refusal->text);
        return false;
    }
    if (m_hooks.suspendListPainting)
        m_hooks.suspendListPainting(true);
    ScopeExit resume { [this] {
        if (m_hooks.suspendListPainting)
            m_hooks.suspendListPainting(false);
    } };
    // Read before the flag is set below, because listeners are told the earlier state: a line's
    // first SET sends false, a repeated one true unless setEdited cleared it.
    const bool wasEdited = m_edited;
    emit OnAddFrame(Sender, wasEdited);
    m_edited = true;
    setStateLabel(GoodsLine::State::Set);
    // Taken after the signal, so whatever a listener changed in this line is in the stored copy
    // too.
    m_lastValues = line();
    if (m_hooks.scrollListToEnd)
        m_hooks.scrollListToEnd();
    if (m_hooks.sumButtonClick)
        m_hooks.sumButtonClick();
    if (number() == 50 && m_hooks.sendFlag && m_hooks.sendFlag() == QStringLiteral("修正"))
        showInformation(GoodsLineRules::fiftyLinesText());
    return true;
}

TKstlGoodsFrame::RateOutcome TKstlGoodsFrame::Button2Click(QObject *Sender)
{
    if (Sender)
        showInformation(GoodsLineRules::liquorRateNoticeText());
    std::optional<QList<LiquorTaxBand>> bands;
    // An unset hook leaves `bands` empty and ends as Failed, like a database failure. An empty
    // list is different: it goes on to liquorRate.
    try {
        if (m_hooks.lqTaxBands)
            bands = m_hooks.lqTaxBands(lqCodeEdit->text());
    } catch (const AppError &error) {
        if (!Sender)
            throw;
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return RateOutcome::Failed;
    }
    if (!bands)
        return RateOutcome::Failed;
    const auto rate = GoodsLineRules::liquorRate(*bands, line().lqAlcoholTenths);
    RateOutcome outcome = RateOutcome::Computed;
    switch (rate.outcome) {
    case GoodsLineRules::LiquorRate::Outcome::Computed:
        lqTaxRateNEdit->setAsInt64(rate.rate);
        noteChanges();
        break;
    // Returns without a message or a focus move, and the old rate stays in its field.
    // FillFromGoods therefore shows its own message for this outcome.
    case GoodsLineRules::LiquorRate::Outcome::BelowThreshold:
        return RateOutcome::BelowThreshold;
    case GoodsLineRules::LiquorRate::Outcome::NoBand:
        showInformation(GoodsLineRules::noLiquorRateText());
        outcome = RateOutcome::NoBand;
        break;
    }
    if (Sender)
        moveFocusOn(Button2, 1);
    return outcome;
}

// Replaces the unit price in place. The tax-excluded mark keeps a second click from taking the
// liquor tax off a price that has already lost it.
void TKstlGoodsFrame::Button3Click(QObject *Sender)
{
    if (taxExcluded())
        return;
    UnitNEdit->setAsInt64(GoodsLineRules::unitPriceWithoutLiquorTax(
        UnitNEdit->AsInt64(), lqTaxRateNEdit->AsInt64(), lqCapacityNEdit->AsInt64()));
    recomputePrice();
    noteChanges();
    setTaxExcluded(true);
    if (Sender)
        moveFocusOn(Button3, 1);
}

void TKstlGoodsFrame::lqCodeEditKeyPress(QObject *Sender)
{
    QString name;
    try {
        if (m_hooks.lqCodeNameLookup && !lqCodeEdit->text().isEmpty())
            name = m_hooks.lqCodeNameLookup(lqCodeEdit->text());
    } catch (const AppError &error) {
        if (!Sender)
            throw;
        // The typed code stays after a database error, unlike an unknown code, which is cleared
        // below. Enter can simply be pressed again.
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return;
    }
    if (!name.isEmpty()) {
        lqCodeNameEdit->setText(name);
        // In the tab order set by wireControls, two stops after the code is the alcohol field; one
        // stop would be the picker button.
        if (Sender)
            moveFocusOn(lqCodeEdit, 2);
        return;
    }
    lqCodeEdit->clear();
    lqCodeNameEdit->clear();
    WarningBeep();
}

void TKstlGoodsFrame::lqCodeButtonClick()
{
    if (!m_hooks.pickLqCode)
        return;
    const auto [code, name] = m_hooks.pickLqCode();
    // Closing the picker without a choice gives two empty strings, which empty both fields and
    // leave the focus alone.
    lqCodeEdit->setText(code);
    lqCodeNameEdit->setText(name);
    if (!code.isEmpty())
        moveFocusOn(lqCodeEdit, 2);
}

void TKstlGoodsFrame::TaxPriceButtonClick()
{
    if (!m_hooks.taxPrice)
        return;
    // The lower left corner of the unit price field in screen coordinates, so the calculator can
    // open right below it.
    const QPoint anchor = UnitNEdit->mapToGlobal(QPoint(0, UnitNEdit->height()));
    const auto price = m_hooks.taxPrice(reduced2RB->isChecked() ? 1 : 0, anchor);
    if (price)
        UnitNEdit->setAsInt64(*price);
    UnitNEdit->setFocus(Qt::OtherFocusReason);
    recomputePrice();
}

void TKstlGoodsFrame::DelSpeedButtonClick()
{
    // The frame must outlive this call, because m_hooks is read again for the sum. A handler that
    // removes the line has to put off deleting it.
    if (m_hooks.delStock)
        m_hooks.delStock(number());
    if (m_hooks.sumButtonClick)
        m_hooks.sumButtonClick();
}

// The lookups run without a Sender, so an AppError can leave this method with the article already
// filled in. The caller has to catch it.
void TKstlGoodsFrame::FillFromGoods(const GoodsRecord &goods)
{
    janCodeEdit->setText(goods.janCode);
    const QString name
        = goods.goodsCode.isEmpty() ? goods.goodsName : goods.goodsCode + QLatin1Char(' ') + goods.goodsName;
    goodsNameEdit->setText(name.left(50));
    // An exclusive group does not let its checked button be unchecked. With exclusivity off, a
    // type other than "1" or "2" clears both instead of keeping the previous article's choice.
    goodsType1RB->setAutoExclusive(false);
    goodsType2RB->setAutoExclusive(false);
    goodsType1RB->setChecked(goods.taxfreeGoodsType == QLatin1String("1"));
    goodsType2RB->setChecked(goods.taxfreeGoodsType == QLatin1String("2"));
    goodsType1RB->setAutoExclusive(true);
    goodsType2RB->setAutoExclusive(true);
    UnitNEdit->setAsInt64(goods.price2.value_or(0));
    noteChanges();
    if (goods.tax1 == QLatin1String("0"))
        reduced1RB->setChecked(true);
    else if (goods.tax1 == QLatin1String("1"))
        reduced2RB->setChecked(true);
    unitComboBox->setCurrentText(GoodsUnitNameOrDefault(goods.goodsUnitName).left(5));
    // The liquor part asks for a price without liquor tax, which a shop without it cannot make: the
    // line could never be confirmed.
    const bool liquorApplied = goods.carriesLiquorTax() && liquorPartVisible();
    lqCheckBox->setChecked(liquorApplied);
    if (goods.carriesLiquorTax() && !liquorApplied && m_hooks.liquorPartNotApplied)
        m_hooks.liquorPartNotApplied();
    if (liquorApplied) {
        // Code and alcohol go in first because Button2Click reads them from the controls; rate and
        // capacity must both be in before Button3Click.
        lqCodeEdit->setText(goods.taxfreeLqCode);
        lqCodeEditKeyPress(nullptr);
        lqAlcoholNEdit->setValue(goods.taxfreeLqAlcohol.value_or(0));
        bool rateKnown = true;
        if (goods.lqTaxRateToCompute()) {
            const RateOutcome outcome = Button2Click(nullptr);
            rateKnown = outcome == RateOutcome::Computed;
            // No band has told the clerk already; the other failures would pass unnoticed.
            if (outcome == RateOutcome::BelowThreshold || outcome == RateOutcome::Failed)
                showInformation(GoodsLineRules::noLiquorRateText());
        } else {
            lqTaxRateNEdit->setAsInt64(goods.taxfreeLqTaxRate.value_or(0));
        }
        lqCapacityNEdit->setAsInt64(goods.taxfreeLqCapacity.value_or(0));
        noteChanges();
        // Clears the mark left by an earlier article; Button3Click would otherwise return without
        // computing.
        setTaxExcluded(false);
        // A line is never offered as without liquor tax on a rate that could not be computed.
        if (rateKnown) {
            if (goods.lqPriceToCompute()) {
                Button3Click(nullptr);
            } else {
                UnitNEdit->setAsInt64(goods.taxfreeLqPrice.value_or(0));
                noteChanges();
                // A stored price of 1200 is entered and marked as without liquor tax; a missing or
                // zero price is entered as 0 and stays unmarked.
                if (goods.taxfreeLqPrice.value_or(0) != 0)
                    setTaxExcluded(true);
            }
        }
    }
    recomputePrice();
    convertTexts();
}

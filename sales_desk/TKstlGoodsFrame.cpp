/*
 * Treats the line's controls as the only store of its values: line() reads them into a GoodsLine
 * and setLine() writes one back. noteChanges() compares the controls with m_lastValues, the last
 * reading, and moves the state label on when a compared value differs. m_noting keeps that
 * comparison from running while the code itself is writing. Whatever changes a control in bulk
 * must therefore leave m_lastValues freshly read, or the next comparison reports an edit that
 * nobody made.
 */
#include "sales_desk/TKstlGoodsFrame.h"

#include "core/GoodsLineRules.h"
#include "sales_desk/GoodsLineColours.h"
#include "shared/TNumberEdit.h"
#include "shared/TextHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

// A goods line's values: reading and writing them as one GoodsLine, and what a change of one
// recomputes. The controls, the focus and keys, and the actions have files of their own
// (TKstlGoodsFrame*.cpp).

namespace {

// Leaves out the line number, the state, the edited flag, the liquor code's name and the
// tax-excluded mark, so a change in one of these alone does not alter the line's state.
bool valuesDiffer(const GoodsLine &a, const GoodsLine &b)
{
    return a.janCode != b.janCode || a.goodsName != b.goodsName || a.goodsType != b.goodsType
        || a.reducedRate != b.reducedRate || a.quantity != b.quantity || a.unit != b.unit
        || a.unitPrice != b.unitPrice || a.linePrice != b.linePrice || a.liquor != b.liquor
        || a.lqCode != b.lqCode || a.lqAlcoholTenths != b.lqAlcoholTenths || a.lqTaxRate != b.lqTaxRate
        || a.lqCapacity != b.lqCapacity || a.lqBottles != b.lqBottles;
}

} // namespace

TKstlGoodsFrame::TKstlGoodsFrame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TKstlGoodsFrame"));
    buildControls();
    // The first comparison needs a baseline, which can only be read once the controls exist.
    m_lastValues = line();
    setActiveEdit(false);
}

int TKstlGoodsFrame::number() const
{
    return CountLabel->text().toInt();
}

void TKstlGoodsFrame::setNumber(int number)
{
    CountLabel->setText(QString::number(number));
}

void TKstlGoodsFrame::setConsumablesHint(const QString &hint)
{
    QSpeedButton1->setToolTip(hint);
}

void TKstlGoodsFrame::setLiquorPartVisible(bool visible)
{
    lqPanel->setVisible(visible);
    // The line's least height is asked for at once, before the layouts would learn it themselves.
    basePanel->layout()->invalidate();
    basePanel->updateGeometry();
    layout()->invalidate();
}

bool TKstlGoodsFrame::liquorPartVisible() const
{
    // Asks whether the panel was hidden on purpose; isVisible() would also be false while the
    // window itself is not shown yet.
    return !lqPanel->isHidden();
}

void TKstlGoodsFrame::setCancellationQuantity(bool cancellation)
{
    m_cancellation = cancellation;
    if (cancellation) {
        // A cancellation counts backwards: with a limit of -1, zero and positive quantities are
        // out of range. Leaving the mode only raises the limit to 9999 and writes no quantity.
        numberNEdit->setMax(-1);
        numberNEdit->setValue(-1);
    } else {
        numberNEdit->setMax(9999);
    }
    noteChanges();
}

GoodsLine TKstlGoodsFrame::line() const
{
    GoodsLine line;
    line.number = number();
    // The label's text is where the state is kept; any text other than these two reads as Input.
    line.state = NLabel->text() == QLatin1String("Set")
        ? GoodsLine::State::Set
        : (NLabel->text() == QLatin1String("Change") ? GoodsLine::State::Change : GoodsLine::State::Input);
    line.edited = m_edited;
    line.janCode = janCodeEdit->text();
    line.goodsName = goodsNameEdit->text();
    line.goodsType = goodsType1RB->isChecked()
        ? GoodsLine::GoodsType::General
        : (goodsType2RB->isChecked() ? GoodsLine::GoodsType::Consumables : GoodsLine::GoodsType::None);
    line.reducedRate = reduced2RB->isChecked();
    line.quantity = numberNEdit->AsInteger();
    line.unit = unitComboBox->currentText();
    line.unitPrice = UnitNEdit->AsInt64();
    line.linePrice = priceNEdit->AsInt64();
    line.liquor = lqCheckBox->isChecked();
    line.lqCode = lqCodeEdit->text();
    line.lqCodeName = lqCodeNameEdit->text();
    // Held in tenths as a whole number, so 12.5 becomes 125. Rounding, not cutting, keeps a value
    // stored as slightly under 12.5 from becoming 124.
    line.lqAlcoholTenths = int(std::llround(double(lqAlcoholNEdit->Value()) * 10));
    line.lqTaxRate = lqTaxRateNEdit->AsInt64();
    line.lqCapacity = lqCapacityNEdit->AsInt64();
    line.lqBottles = lqNumberNEdit->AsInteger();
    line.lqTaxExcluded = taxExcluded();
    return line;
}

void TKstlGoodsFrame::setLine(const GoodsLine &line)
{
    // Holds back noteChanges while the line is half written, when old and new values stand side by
    // side.
    m_noting = true;
    janCodeEdit->setText(line.janCode);
    goodsNameEdit->setText(line.goodsName);
    // An exclusive radio button refuses to be unchecked by itself, so without this a line of type
    // None would keep the previous line's choice.
    goodsType1RB->setAutoExclusive(false);
    goodsType2RB->setAutoExclusive(false);
    goodsType1RB->setChecked(line.goodsType == GoodsLine::GoodsType::General);
    goodsType2RB->setChecked(line.goodsType == GoodsLine::GoodsType::Consumables);
    goodsType1RB->setAutoExclusive(true);
    goodsType2RB->setAutoExclusive(true);
    (line.reducedRate ? reduced2RB : reduced1RB)->setChecked(true);
    numberNEdit->setAsInteger(line.quantity);
    unitComboBox->setCurrentText(line.unit);
    UnitNEdit->setAsInt64(line.unitPrice);
    priceNEdit->setAsInt64(line.linePrice);
    lqCheckBox->setChecked(line.liquor);
    lqCodeEdit->setText(line.lqCode);
    lqCodeNameEdit->setText(line.lqCodeName);
    lqAlcoholNEdit->setValue(line.lqAlcoholTenths / 10.0L);
    lqTaxRateNEdit->setAsInt64(line.lqTaxRate);
    lqCapacityNEdit->setAsInt64(line.lqCapacity);
    lqNumberNEdit->setAsInteger(line.lqBottles);
    m_noting = false;
    // On a liquor line this sets the bottle count to the quantity, whatever the line held:
    // quantity 3 with 5 bottles shows 3.
    refreshLiquorEnabling();
    // The mark, the edited flag and the state come last, so that nothing set off by the writes
    // above can overrule them.
    setTaxExcluded(line.lqTaxExcluded);
    m_edited = line.edited;
    setStateLabel(line.state);
    // Read back from the controls, not copied from the argument, so a value the controls adjusted
    // does not count as an edit later.
    m_lastValues = this->line();
}

void TKstlGoodsFrame::setStateLabel(GoodsLine::State state)
{
    NLabel->setText(GoodsLine::stateText(state));
    QPalette palette = NLabel->palette();
    palette.setColor(QPalette::WindowText,
        state == GoodsLine::State::Set ? GoodsLineColours::kStateGrey : GoodsLineColours::kStateRed);
    NLabel->setPalette(palette);
}

void TKstlGoodsFrame::setTaxExcluded(bool excluded)
{
    // The label's text is also the flag itself: taxExcluded() compares it with this same wording,
    // so both must change together.
    lqUnitLabel->setText(excluded ? QStringLiteral("酒税抜") : QString());
}

bool TKstlGoodsFrame::taxExcluded() const
{
    return lqUnitLabel->text() == QStringLiteral("酒税抜");
}

void TKstlGoodsFrame::noteChanges()
{
    if (m_noting)
        return;
    // Refreshing may write the bottle count, and a change notice from that must not start a second
    // comparison inside this one.
    m_noting = true;
    refreshLiquorEnabling();
    const GoodsLine now = line();
    if (valuesDiffer(now, m_lastValues)) {
        // The tax-excluded mark belongs to the price it was set for, so a new unit price, say 1000
        // to 1100, removes it; a new quantity leaves it.
        if (now.unitPrice != m_lastValues.unitPrice)
            setTaxExcluded(false);
        setStateLabel(GoodsLineRules::stateAfterChange(m_edited));
        // Read again because the state label and perhaps the mark have changed since the first
        // reading.
        m_lastValues = line();
    }
    m_noting = false;
}

void TKstlGoodsFrame::janCodeEditChange()
{
    // Unlike noteChanges, this neither compares nor looks at m_noting: each call moves the state
    // on. Taking the new baseline afterwards keeps the next comparison from reporting the same
    // change again.
    refreshLiquorEnabling();
    setStateLabel(GoodsLineRules::stateAfterChange(m_edited));
    m_lastValues = line();
}

void TKstlGoodsFrame::refreshLiquorEnabling()
{
    const bool on = lqCheckBox->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *> { lqCodeEdit, lqCodeButton, lqCodeNameEdit,
             lqAlcoholNEdit, Button2, lqTaxRateNEdit, lqCapacityNEdit, Button3 })
        control->setEnabled(on);
    // Bottles follow the quantity only while the liquor box is checked; unchecking it leaves the
    // last count in place. An equal count is not written again.
    if (on && lqNumberNEdit->AsInteger() != numberNEdit->AsInteger())
        lqNumberNEdit->setAsInteger(numberNEdit->AsInteger());
}

void TKstlGoodsFrame::refreshNameColour()
{
    colourField(goodsNameEdit, goodsNameEdit->hasFocus());
}

void TKstlGoodsFrame::recomputePrice()
{
    // The price is written before the comparison, so the new price and the value that caused it
    // are noted together.
    priceNEdit->setAsInt64(GoodsLineRules::linePrice(UnitNEdit->AsInt64(), numberNEdit->AsInt64()));
    noteChanges();
}

void TKstlGoodsFrame::convertTexts()
{
    const QString name = HalfKanaToFull(goodsNameEdit->text());
    // The cut to 50 characters comes after the conversion, which can change the length. A name the
    // conversion leaves alone is not rewritten, so it is not shortened either; the unit below
    // works the same way with 5.
    if (name != goodsNameEdit->text())
        goodsNameEdit->setText(name.left(50));
    const QString unit = HalfKanaToFull(unitComboBox->currentText());
    if (unit != unitComboBox->currentText())
        unitComboBox->setCurrentText(unit.left(5));
}

void TKstlGoodsFrame::UnitNEditExit()
{
    recomputePrice();
}

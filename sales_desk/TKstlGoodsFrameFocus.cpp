/*
 * Colours the line, follows the focus through it and gives Enter and F2 their meaning. The event
 * filter that wireControls installs is the way in: focus events go to enterControl and
 * leaveControl, and keys to enterKey or straight to a picker. Leaving a field brings the total or
 * the texts up to date before anything later reads them. Colours pass through paintBackground,
 * where an empty colour stands for the inactive look.
 */
#include "sales_desk/TKstlGoodsFrame.h"

#include "sales_desk/GoodsLineColours.h"
#include "sales_desk/TabStops.h"
#include "shared/AppMessageDlg.h"
#include "shared/TNumberEdit.h"
#include "shared/TextHelpers.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// The goods line's colours, the focus moving through it, and its keys.

namespace {

void paintBackground(QWidget *widget, const std::optional<QColor> &colour)
{
    if (!colour) {
        // An inactive line: the theme's button highlight (clBtnHighlight) behind its controls,
        // which keep the theme's own text colours.
        QPalette palette;
        // With an empty mask, the Window role set next is the one role the widget has of its own.
        // The fixed colours and black text of an earlier call are dropped and come from the theme
        // again.
        palette.setResolveMask(0);
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Light));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
        return;
    }
    QPalette palette = widget->palette();
    for (auto role : { QPalette::Base, QPalette::Window, QPalette::Button })
        palette.setColor(role, *colour);
    // Fixed light colours keep dark text in the dark theme too.
    for (auto role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
        palette.setColor(role, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

// Repainting gives palettes to the child controls and not to this frame, so it does not lead back
// here. The controls must exist before a palette change arrives.
void TKstlGoodsFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The inactive colour is the theme's: a theme switch (which reaches the frame as a palette
    // change; its panels have palettes of their own) paints the line again.
    if (event->type() == QEvent::PaletteChange)
        setActiveEdit(m_activeEdit);
}

// Can be repeated with the same value, as changeEvent does. The ancestor test covers Panel2 and
// Panel3, where a radio button inside holds the focus; with no focus widget it is false.
void TKstlGoodsFrame::setActiveEdit(bool active)
{
    m_activeEdit = active;
    const std::optional<QColor> colour
        = active ? std::optional<QColor>(GoodsLineColours::kActiveLine) : std::nullopt;
    for (QWidget *panel : std::initializer_list<QWidget *> { basePanel, goodsPanel, lqPanel, lqCheckBox })
        paintBackground(panel, colour);
    // The fields keep the theme's own colours unless focused.
    for (QWidget *field : std::initializer_list<QWidget *> { janCodeEdit, goodsNameEdit, numberNEdit,
             unitComboBox, UnitNEdit, priceNEdit, lqCodeEdit, lqCodeNameEdit, lqAlcoholNEdit, lqTaxRateNEdit,
             lqCapacityNEdit, lqNumberNEdit, Panel2, Panel3 })
        colourField(field, field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    lqPanel->update();
}

// Forbidden characters outrank the focus, so a bad goods name stays marked both while it is edited
// and after it is left.
void TKstlGoodsFrame::colourField(QWidget *field, bool focused)
{
    if (field == goodsNameEdit && HasInvalidChars(goodsNameEdit->text()))
        paintBackground(field, GoodsLineColours::kForbiddenChars);
    else if (focused)
        paintBackground(field, GoodsLineColours::kFocusedField);
    else
        paintBackground(field, std::nullopt);
}

void TKstlGoodsFrame::enterControl(QWidget *control)
{
    // The first radio button of either group colours its panel without reporting the line as
    // active; the other filtered controls report it. Buttons such as Button1 match no branch
    // below, so they get neither a colour nor a keyEnabled call.
    const bool groupStart = control == goodsType1RB || control == reduced1RB;
    if (!groupStart && m_hooks.setActiveFrame)
        m_hooks.setActiveFrame(this);
    if (control == goodsType1RB || control == goodsType2RB) {
        colourField(Panel2, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (control == reduced1RB || control == reduced2RB) {
        colourField(Panel3, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, true);
    } else if (control == unitComboBox) {
        colourField(unitComboBox, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (control == lqCheckBox) {
        lqCheckHighLightPanel->setVisible(true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (qobject_cast<QLineEdit *>(control)) {
        colourField(control, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, true);
    }
}

void TKstlGoodsFrame::leaveControl(QWidget *control)
{
    if (control == goodsType1RB || control == goodsType2RB) {
        // Qt has already set the new focus widget when FocusOut arrives. Going from goodsType1RB
        // to goodsType2RB therefore keeps Panel2 coloured, while going to the quantity clears it.
        if (!Panel2->isAncestorOf(QApplication::focusWidget()))
            colourField(Panel2, false);
        return;
    }
    if (control == reduced1RB || control == reduced2RB) {
        if (!Panel3->isAncestorOf(QApplication::focusWidget()))
            colourField(Panel3, false);
        return;
    }
    if (control == lqCheckBox) {
        lqCheckHighLightPanel->setVisible(false);
        return;
    }
    if (control == numberNEdit || control == UnitNEdit)
        recomputePrice();
    if (control == janCodeEdit || control == goodsNameEdit || control == unitComboBox || control == lqCodeEdit
        || control == lqAlcoholNEdit || control == lqTaxRateNEdit || control == lqCapacityNEdit)
        convertTexts();
    // Comes after convertTexts, so the goods name is judged for forbidden characters as it stands
    // after conversion.
    if (qobject_cast<QLineEdit *>(control) || control == unitComboBox)
        colourField(control, false);
}

void TKstlGoodsFrame::moveFocusOn(QWidget *from, int steps)
{
    QWidget *next = TabStopAfter(from, steps);
    // Coming back to the start means there is nowhere else to go. The tab reason makes a QLineEdit
    // select its text, so typing replaces the old value.
    if (next != from)
        next->setFocus(Qt::TabFocusReason);
}

void TKstlGoodsFrame::focusQuantity()
{
    numberNEdit->setFocus(Qt::OtherFocusReason);
}

void TKstlGoodsFrame::focusJanCode()
{
    janCodeEdit->setFocus(Qt::OtherFocusReason);
}

void TKstlGoodsFrame::goodsPanelClick()
{
    if (m_hooks.setActiveFrame)
        m_hooks.setActiveFrame(this);
    // Taking the focus to the panel sends the field that had it through leaveControl, so a click
    // on the background also finishes an entry.
    goodsPanel->setFocus(Qt::OtherFocusReason);
}

bool TKstlGoodsFrame::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (control && control != goodsPanel && control != lqPanel)
            enterControl(control);
        break;
    case QEvent::FocusOut:
        if (control && control != goodsPanel && control != lqPanel)
            leaveControl(control);
        break;
    case QEvent::MouseButtonPress:
        if (control == goodsPanel || control == lqPanel)
            goodsPanelClick();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys with Shift, Ctrl or Alt go on to the control. The keypad modifier is let through
        // because Enter on the numeric keypad carries it.
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        if (key->key() == Qt::Key_F2) {
            if (control == UnitNEdit) {
                TaxPriceButtonClick();
                return true;
            }
            if (control == lqCodeEdit || control == lqCodeButton) {
                lqCodeButtonClick();
                return true;
            }
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && control)
            return enterKey(control);
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// True means the key is used up here; false lets the control handle it as well.
bool TKstlGoodsFrame::enterKey(QWidget *control)
{
    if (control == janCodeEdit) {
        const QString code = janCodeEdit->text();
        if (!code.isEmpty()) {
            QString corrected;
            // The check digit is tested when the setting asks for it. A failure empties the
            // article but leaves the code, and no search is made.
            if (m_hooks.janCheckDigit && m_hooks.janCheckDigit() && !CheckJanDigit(code, corrected)) {
                ResetGoodsData();
                WarningBeep();
                return false;
            }
            if (m_hooks.janCodeSearch)
                m_hooks.janCodeSearch(code);
        }
        // The field is read again because the search may have changed it. If a code is still
        // there, the focus is left to the lookup, which moves it to the quantity.
        if (janCodeEdit->text().isEmpty())
            moveFocusOn(janCodeEdit, 1);
        return true;
    }
    if (control == lqCodeEdit) {
        lqCodeEditKeyPress(lqCodeEdit);
        return true;
    }
    // Enter does not toggle the box. Checked, it leads into the liquor part; unchecked, it goes
    // back to "SET", which stands before the box in the tab order.
    if (control == lqCheckBox) {
        (lqCheckBox->isChecked() ? static_cast<QWidget *>(lqCodeEdit) : Button1)
            ->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Enter presses an ordinary button but passes over a radio button, so walking through the line
    // with Enter does not change the kind or the rate.
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && !qobject_cast<QRadioButton *>(control)) {
        button->click();
        return true;
    }
    moveFocusOn(control, 1);
    return true;
}

void TKstlGoodsFrame::showInformation(const QString &text)
{
    AppMessageDlg(text, MsgKind::Information, MsgButton::OK);
}

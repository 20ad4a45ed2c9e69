/*
 * Joins the passport, visa and sale pages into one set of visitor fields and keeps the rules that
 * reach across them. The constructor fills the hooks with defaults, points the page callbacks at
 * the handlers here, then builds the field kit, the pages and the verdict area in an order where
 * later parts use earlier ones. A change on a page comes back through m_calls to a handler, which
 * updates labels, markers and flags; the landing, sale and certificate handlers end with the
 * SumButtonClick hook, if it is set. Focus and key events of the watched fields arrive in
 * eventFilter, and entry() reads the widgets into one record.
 */
#include "sales_desk/VisitorPages.h"

#include "core/CodeLookups.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/PassportPage.h"
#include "sales_desk/SalePage.h"
#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlNoteListForm.h"
#include "sales_desk/TkstlPortListForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/TkstlShipListForm.h"
#include "sales_desk/TkstlStatusListForm.h"
#include "sales_desk/TkstlTransListForm.h"
#include "sales_desk/VerdictArea.h"
#include "sales_desk/VisaPage.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/TNumberEdit.h"
#include "shared/WarningSound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Looks the connection up afresh on each call, so the pages can be built before the database is
// connected. The `false` keeps Qt from opening a closed connection as a side effect of a lookup.
CodeLookups localLookups()
{
    return CodeLookups(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false));
}

} // namespace

// The tab control becomes the Qt parent. The hooks come first, then the callbacks, then the
// objects that receive both; the Enter order and the first confirmation text come last because
// they read widgets of the finished pages.
VisitorPages::VisitorPages(
    QTabWidget *pageControl, QWidget *passportPage, QWidget *visaPage, QWidget *salePage)
    : QObject(pageControl)
    , m_pageControl(pageControl)
    , m_passportPage(passportPage)
    , m_salePage(salePage)
{
    setObjectName(QStringLiteral("VisitorPages"));
    // The clock is a hook, and the code here reads it through m_hooks.now() at the moment of use,
    // so a replaced clock also governs the sale time and the confirmation text.
    m_hooks.now = [] { return QDateTime::currentDateTime(); };
    m_hooks.countryNameLookup = [](const QString &code) { return localLookups().CountryNameLookup(code); };
    m_hooks.statusNameLookup = [](const QString &code) { return localLookups().StatusNameLookup(code); };
    m_hooks.portNameLookup = [](const QString &code) { return localLookups().PortNameLookup(code); };
    m_hooks.shipNameLookup = [](const QString &code) { return localLookups().ShipNameLookup(code); };
    // The pickers below share one pattern: without the form they return empty strings, otherwise
    // exec() blocks until the form closes and the choice is then read from its members.
    m_hooks.pickCountry = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlCountryListForm);
        return form ? pickCountryWith(*form) : std::pair<QString, QString>();
    };
    m_hooks.pickStatus = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlStatusListForm);
        if (!form)
            return std::pair<QString, QString>();
        form->exec();
        return std::pair(form->Status_Code, form->Status_Name);
    };
    m_hooks.pickPort = [](int portType) {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlPortListForm);
        if (!form)
            return std::pair<QString, QString>();
        // Has to be set before exec(), which returns only once the form has closed.
        form->PortType = portType;
        form->exec();
        return std::pair(form->Port_Code, form->Port_Name);
    };
    m_hooks.pickShip = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlShipListForm);
        if (!form)
            return std::pair<QString, QString>();
        form->exec();
        return std::pair(form->Ship_Code, form->Ship_Name);
    };
    m_hooks.pickCarrier = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlTransListForm);
        if (!form)
            return QString();
        form->exec();
        return form->Trans_Name;
    };
    m_hooks.pickNote = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlNoteListForm);
        if (!form)
            return QString();
        form->exec();
        return form->Note_Name;
    };
    m_hooks.keyEnabled = [](QObject *sender, bool enabled) {
        if (auto *keyboard = KestrelForms::currentForm(&KestrelForms::kstlKeyBoardForm))
            keyboard->KeyEnabled(sender, enabled);
    };
    m_hooks.beep = [] { WarningBeep(); };
    // Until the owner replaces this, each nation change counts as part of a new sale and takes the
    // sale time.
    m_hooks.isNewSale = [] { return true; };

    // Without the settings form there is no reader to ask, so the result carries kNoKey as its
    // error and callers need no separate null case.
    m_hooks.readVisitJapanCode = [](const QString &code) {
        if (TkstlProForm *settings = KestrelForms::currentForm(&KestrelForms::kstlProForm))
            return settings->visitJapanQRReader().read(code);
        VisitJapanQRResult none;
        none.error = VisitJapanQRReader::kNoKey;
        return none;
    };

    // What one page asks of the rules that span the pages; set before the pages are built, whose
    // pickers take them along.
    m_calls.birthPicked = [this] { birthDTPChange(); };
    // m_visa is still null here. The lambda captures `this` and follows the pointer only when a
    // date is picked. The picker passed along tells landDateDTPChange which of the two dates
    // moved.
    m_calls.landDatePicked = [this] { landDateDTPChange(m_visa->landDateDTP); };
    m_calls.sellDatePicked = [this] { landDateDTPChange(m_sale->sellDateDTP); };
    m_calls.certificateDatePicked = [this] { ShoumeiDTPChange(); };
    m_calls.nationChanged = [this] { nationTextChanged(); };
    // Guarded against running too early: the handler returns at once while m_sale is null, so a
    // call made during the building of the pages does nothing.
    m_calls.certificateRuleChanged = [this] { UpdateCertificateFields(); };
    m_calls.confirmationChanged = [this] { UpdateConfirmationNote(); };
    m_calls.passportPageShown = [this] { return m_pageControl->currentWidget() == m_passportPage; };

    // No Qt parent, as the unique_ptr owns the kit. It is declared before the pages and so
    // destroyed after them, which matters because they are given a reference to it.
    m_kit = std::make_unique<VisitorFieldKit>(
        this, [this] { return m_hooks.now().date(); },
        [this](QObject *sender, bool enabled) { m_hooks.keyEnabled(sender, enabled); }, nullptr);
    m_passport = std::make_unique<PassportPage>(
        VisitorLayout::scrolledContent(passportPage), *m_kit, m_hooks, m_calls);
    // Text from the scanner field is read with Err_Output true, so a failed reading is sounded and
    // shown to the clerk.
    m_scannerField = std::make_unique<ScannerField>(
        passportPage, [this](const QString &text) { return ReadPassportMRZ(text, true); },
        [this](const QString &text) { return ReadVisitJapanQR(text, true); },
        [this](QObject *sender, bool enabled) { m_hooks.keyEnabled(sender, enabled); });
    m_visa = std::make_unique<VisaPage>(VisitorLayout::scrolledContent(visaPage), *m_kit, m_hooks, m_calls);
    QWidget *saleContent = VisitorLayout::scrolledContent(salePage);
    // From here on m_sale is set, which UpdateCertificateFields and UpdateConfirmationNote take as
    // the sign that the pages exist. The visa page therefore has to be built before it.
    m_sale = std::make_unique<SalePage>(saleContent, *m_kit, m_hooks, m_calls);
    // Needs the finished sale page for its receipt total field. The sale fields are found by
    // object name, so renaming that widget would make the lookup yield null.
    m_verdict = std::make_unique<VerdictArea>(saleContent,
        saleContent->findChild<QWidget *>(QStringLiteral("visitorSaleFields")), m_sale->ReceiptSumNEdit);
    setUpEnterOrder();
    // Calls made during the building returned early, so the first confirmation text is made here.
    UpdateConfirmationNote();
}

// Defaulted here and not in the header, because the unique_ptr members can only delete the page
// classes where these are complete types.
VisitorPages::~VisitorPages() = default;

// Takes the state of the widgets at the moment of the call and checks nothing, so a half-filled
// page gives a half-filled entry.
VisitorEntry VisitorPages::entry() const
{
    VisitorEntry entry;
    entry.name = m_passport->nameLEdit->text();
    entry.birthDate = m_passport->birthDTP->date();
    entry.nation = m_passport->nationLEdit->text();
    entry.nationName = m_passport->nationNameEdit->text();
    entry.docType = VisitorFieldChecks::itemCode(m_passport->docTypeComboBox->currentText());
    entry.passportNo = m_passport->passportNoLEdit->text();
    entry.landingPermitNo = m_passport->landingPermitNoLEdit->text();
    entry.status = m_visa->statusLEdit->text();
    entry.statusName = m_visa->StatusNameEdit->text();
    entry.landDate = m_visa->landDateDTP->date();
    entry.certificateKind = m_visa->ShoumeiShoComboBox->currentIndex();
    entry.certificateKindEnabled = m_visa->ShoumeiShoComboBox->isEnabled();
    entry.zaigaiKoukan = m_visa->ZaigaiKoukanLEdit->text();
    entry.certificateDate = m_visa->ShoumeiDTP->date();
    // Tests the picker and its parents up to, but not including, the window. A picker inside a
    // disabled row counts as disabled, while a window that is itself disabled for a moment does
    // not change the answer.
    entry.certificateDateEnabled = m_visa->ShoumeiDTP->isEnabledTo(m_visa->ShoumeiDTP->window());
    entry.honseki = m_visa->HonsekiLEdit->text();
    entry.hakyuuNo = m_visa->HakyuuNoLEdit->text();
    entry.portType = VisitorFieldChecks::itemCode(m_visa->portTypeComboBox->currentText());
    // An unticked box leaves departDate as VisitorEntry initialises it, whatever date the picker
    // still displays.
    if (m_visa->departDateDTPCheckBox->isChecked())
        entry.departDate = m_visa->departDateDTP->date();
    entry.port = m_visa->portLEdit->text();
    entry.portName = m_visa->PortNameEdit->text();
    entry.vehicle = m_visa->vehicleLEdit->text();
    entry.vehicleName = m_visa->vehicleNameEdit->text();
    entry.receiptNo = m_sale->receiptNoLEdit->text();
    entry.receiptSum = m_sale->ReceiptSumNEdit->AsInt64();
    entry.sellDate = m_sale->sellDateDTP->date();
    entry.sellTime = m_sale->sellTimeDTP->time();
    entry.transOrNot = VisitorFieldChecks::itemCode(m_sale->transOrNotComboBox->currentText());
    entry.transName = m_sale->transNameLEdit->text();
    entry.note = m_sale->noteLEdit->text();
    // A date picker holds some date even when nobody has touched it, so these flags are what tells
    // a picked date from a preset one.
    entry.BirthChangeCheck = BirthChangeCheck;
    entry.landDateChangeCheck = landDateChangeCheck;
    entry.ShoumeiDateChangeCheck = ShoumeiDateChangeCheck;
    return entry;
}

bool VisitorPages::departDateChecked() const
{
    return m_visa->departDateDTPCheckBox->isChecked();
}

void VisitorPages::setDepartDateChecked(bool checked)
{
    m_visa->departDateDTPCheckBox->setChecked(checked);
    // setChecked signals only a real change of state. The direct call runs the handler even when
    // the box already had the wanted state.
    m_visa->departDateDTPChange();
}

std::pair<QString, QString> VisitorPages::pickCountryWith(TkstlCountryListForm &form)
{
    form.exec();
    return std::pair(form.Country_Code, form.Country_Name);
}

// Records that the birth date was picked: clears the caution, sets the flag and turns the marker.
// Unlike the other date handlers it does not call SumButtonClick.
void VisitorPages::birthDTPChange()
{
    m_passport->birthDTPCautionLabel->clear();
    BirthChangeCheck = true;
    SetSelectMark(true, m_passport->birthDTPRPanel);
}

void VisitorPages::landDateDTPChange(QObject *sender)
{
    // Runs for either date, since the label depends on both ends of the landing-to-sale span.
    m_visa->updateLandingLabel(m_sale->sellDateDTP->date());
    // Picking a sale date must not pass for a picked landing date.
    if (sender != m_sale->sellDateDTP) {
        // Set before landDateChanged runs, so that hook already sees the landing date as picked. A
        // null sender also gets here: the default argument counts as a landing date change.
        landDateChangeCheck = true;
        SetSelectMark(true, m_visa->landDateDTPRPanel);
        m_visa->updateSixMonthLabel();
        if (m_hooks.landDateChanged)
            m_hooks.landDateChanged();
    }
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

bool VisitorPages::sixMonthShown() const
{
    // isHidden() reports only whether the label itself was hidden. isVisible() would also be false
    // whenever another tab is on top, and the warning would seem to vanish with the page change.
    return !m_visa->SixMonthLabel->isHidden();
}

bool VisitorPages::certificateTooOldShown() const
{
    return !m_visa->KakuninZikouSixMonthLabel->isHidden();
}

void VisitorPages::ShoumeiDTPChange()
{
    m_visa->updateSixMonthLabel();
    ShoumeiDateChangeCheck = true;
    SetSelectMark(true, m_visa->ShoumeiDTPRPanel);
    // The text is rebuilt before SumButtonClick, so whatever that hook reads from
    // confirmationNote() already fits the new date.
    UpdateConfirmationNote();
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

void VisitorPages::nationTextChanged()
{
    // Only a new sale takes the time of its entry; a recalled record keeps its stored time.
    if (!m_hooks.isNewSale())
        return;
    const QDateTime now = m_hooks.now();
    m_sale->takeSaleTime(now);
}

void VisitorPages::UpdateCertificateFields()
{
    if (!m_sale)
        return; // the pages are still being built
    // The text is rebuilt only when the visa page returns true, but SumButtonClick follows in both
    // cases.
    if (m_visa->UpdateCertificateFields(m_hooks.now()))
        UpdateConfirmationNote();
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

void VisitorPages::UpdateConfirmationNote()
{
    if (!m_sale)
        return;
    // Kept as a member because confirmationNote() returns this stored copy and does not rebuild
    // it. A change to the certificate or the note that skips this method leaves the old text in
    // place.
    m_confirmationNote
        = ConfirmationNote::build(m_visa->certificate(), m_sale->noteLEdit->text(), m_hooks.now());
    m_visa->showConfirmation(m_confirmationNote);
    m_sale->KakuninZikouStrCountLabel2->setText(m_confirmationNote.countText);
}

void VisitorPages::showVerdict(const TaxFreeVerdict::Result &result)
{
    m_verdict->showVerdict(result);
}

void VisitorPages::docTypeComboBoxChange()
{
    m_passport->docTypeComboBoxChange();
}

void VisitorPages::portTypeComboBoxChange()
{
    m_visa->portTypeComboBoxChange();
}

void VisitorPages::departDateDTPChange()
{
    m_visa->departDateDTPChange();
}

void VisitorPages::transOrNotComboBoxChange()
{
    m_sale->transOrNotComboBoxChange();
}

void VisitorPages::TabSheet1Show()
{
    m_scannerField->TabSheet1Show();
}

QLabel *VisitorPages::StatusLabel() const
{
    return m_verdict->StatusLabel;
}

QPushButton *VisitorPages::sendButton() const
{
    return m_verdict->sendButton;
}

QPushButton *VisitorPages::consumPrintButton() const
{
    return m_verdict->ConsumPrtButton;
}

QPushButton *VisitorPages::goodsPrintButton() const
{
    return m_verdict->GoodsPrtButton;
}

void VisitorPages::clearScannerField()
{
    m_scannerField->MRZInputEdit->clear();
}

QString VisitorPages::label34Text() const
{
    return m_visa->Label34->text();
}

void VisitorPages::setNationText(const QString &text)
{
    // setText emits textChanged when the text differs, so a rewritten code sets off the same
    // connected handlers as typing does.
    m_passport->nationLEdit->setText(text);
}

void VisitorPages::setUpEnterOrder()
{
    const PassportPage &p = *m_passport;
    const VisaPage &v = *m_visa;
    const SalePage &s = *m_sale;
    // One inner list per page, so Enter wraps within it: from landingPermitNoLEdit it returns to
    // MRZInputEdit. A picker button stands right after the field it fills, and a new field has to
    // be entered here at its place in the walk.
    m_kit->setEnterOrder({
        { m_scannerField->MRZInputEdit, p.nameLEdit, p.birthDTP, p.nationLEdit, p.Button5, p.docTypeComboBox,
            p.passportNoLEdit, p.landingPermitNoLEdit },
        { v.statusLEdit, v.Button2, v.landDateDTP, v.ShoumeiShoComboBox, v.ZaigaiKoukanLEdit, v.ShoumeiDTP,
            v.HonsekiLEdit, v.HakyuuNoLEdit, v.portTypeComboBox, v.departDateDTPCheckBox, v.departDateDTP,
            v.portLEdit, v.Button6, v.vehicleLEdit, v.Button7 },
        { s.receiptNoLEdit, s.ReceiptSumNEdit, s.sellDateDTP, s.sellTimeDTP, s.transOrNotComboBox,
            s.transNameLEdit, s.Button8, s.noteLEdit, s.Button12 },
    });
}

// ---------------------------------------------------------------------------------------------------
// Keys

bool VisitorPages::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // The order of the tests matters little to the result, but the date test covers both date
        // and time pickers, since QDateEdit and QTimeEdit derive from QDateTimeEdit. A picker
        // without a strip gets null from strip() and is passed over.
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            m_kit->nameLEditEnter(edit);
        } else if (qobject_cast<QDateTimeEdit *>(widget)) {
            m_hooks.keyEnabled(widget, false);
            if (QWidget *strip = m_kit->strip(widget))
                strip->show();
        } else if (widget == m_passport->docTypeComboBox || widget == m_visa->portTypeComboBox
            || widget == m_sale->transOrNotComboBox) {
            m_hooks.keyEnabled(widget, false);
        }
        // Focus events end in `return false`, so the widget still does its own focus handling.
        break;
    case QEvent::FocusOut:
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            m_kit->nameLEditExit(edit);
        else if (QWidget *strip = m_kit->strip(widget))
            strip->hide();
        break;
    case QEvent::KeyPress:
        // An exception must not travel through Qt's event dispatch, so an AppError is turned into
        // a message here. Returning true then consumes the key that caused it.
        try {
            return handleKey(widget, static_cast<QKeyEvent *>(event));
        } catch (const AppError &error) {
            AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
            return true;
        }
    default:
        break;
    }
    return false;
}

bool VisitorPages::handleKey(QWidget *control, QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, so that one is let through. Shift+F2 or
    // Ctrl+Enter is not plain and falls to the code below.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && event->key() == Qt::Key_F2)
        return handleF2(control);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return handleEnter(control);
    const bool upperCased = control == m_passport->nameLEdit || control == m_passport->passportNoLEdit
        || control == m_passport->nationLEdit || control == m_visa->statusLEdit
        || control == m_visa->portLEdit;
    const QString text = event->text();
    // Typing "a" sends a second event with "A" and swallows the first. The copy passes through
    // this filter again, but "A" equals its upper case, so it goes on to the edit; without that
    // comparison the resending would never end.
    if (upperCased && !text.isEmpty() && text.toUpper() != text) {
        QKeyEvent upper(event->type(), event->key(), event->modifiers(), text.toUpper(),
            event->isAutoRepeat(), ushort(event->count()));
        QApplication::sendEvent(control, &upper);
        return true;
    }
    return false;
}

// F2 does the same in a code field as on the button beside it. False means the control has no
// list, and the key then goes on to the widget.
bool VisitorPages::handleF2(QWidget *control)
{
    if (control == m_passport->nationLEdit || control == m_passport->Button5)
        m_passport->Button5Click();
    else if (control == m_visa->statusLEdit || control == m_visa->Button2)
        m_visa->Button2Click();
    else if (control == m_visa->portLEdit || control == m_visa->Button6)
        m_visa->Button6Click();
    else if (control == m_visa->vehicleLEdit || control == m_visa->Button7)
        m_visa->Button7Click();
    else if (control == m_sale->transNameLEdit || control == m_sale->Button8)
        m_sale->Button8Click();
    else if (control == m_sale->noteLEdit || control == m_sale->Button12) {
        // Without a note table the list has nothing to offer.
        if (m_sale->Button12->isEnabled())
            m_sale->Button12Click();
    } else
        return false;
    return true;
}

// Returns true when Enter is used up here and false when the widget should have it. The code
// fields go to their page's own Enter method; fields without a special case move one stop on.
bool VisitorPages::handleEnter(QWidget *control)
{
    if (control == m_passport->nationLEdit) {
        m_passport->nationEnter();
    } else if (control == m_visa->statusLEdit) {
        m_visa->statusEnter();
    } else if (control == m_visa->portLEdit) {
        m_visa->portEnter();
    } else if (control == m_visa->vehicleLEdit) {
        m_visa->vehicleEnter();
    } else if (control == m_sale->transNameLEdit) {
        // Goes straight to the note. The general rule would stop at Button8, which lies between
        // the two in the Enter order. With another page on top the key is consumed and the focus
        // stays.
        if (m_pageControl->currentWidget() == m_salePage)
            m_sale->noteLEdit->setFocus(Qt::OtherFocusReason);
    } else if (control == m_visa->landDateDTP || control == m_sale->sellTimeDTP) {
        // Enter stays in these two pickers.
    } else if (qobject_cast<QAbstractButton *>(control) && control != m_visa->departDateDTPCheckBox) {
        // A button gets the key itself. The departure tick box is also a QAbstractButton, but it
        // is excluded so that Enter moves on from it as from a field.
        return false;
    } else {
        m_kit->moveFocusLater(control, 1);
    }
    return true;
}

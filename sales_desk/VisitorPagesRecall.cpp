// The reset and the recall of the visitor pages' fields.
#include "sales_desk/VisitorPages.h"

#include "sales_desk/PassportPage.h"
#include "sales_desk/SalePage.h"
#include "sales_desk/VisaPage.h"
#include "shared/TNumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace {

// The item whose first character is the stored code; the selection stays without one.
void selectCode(QComboBox *combo, const QString &code)
{
    if (code.isEmpty())
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(code.at(0))) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// A date set without its change handler: the reset marks it as not picked.
void setQuietly(QDateEdit *picker, const QDate &date)
{
    const QSignalBlocker blocker(picker);
    picker->setDate(date);
}

} // namespace

void VisitorPages::resetFields(const QDateTime &now)
{
    const QDate today = now.date();
    // "パスポート情報"
    for (QLineEdit *edit : { m_scannerField->MRZInputEdit, m_passport->nameLEdit, m_passport->nationLEdit,
             m_passport->nationNameEdit, m_passport->passportNoLEdit, m_passport->landingPermitNoLEdit })
        edit->clear();
    m_passport->docTypeComboBox->setCurrentIndex(0);
    // "査証情報"
    m_visa->statusLEdit->clear();
    m_visa->StatusNameEdit->clear();
    setQuietly(m_visa->landDateDTP, today.addDays(-14));
    landDateChangeCheck = false;
    SetSelectMark(false, m_visa->landDateDTPRPanel);
    setQuietly(m_passport->birthDTP, today.addMonths(-240));
    BirthChangeCheck = false;
    SetSelectMark(false, m_passport->birthDTPRPanel);
    m_passport->birthDTPCautionLabel->clear();

    m_visa->portTypeComboBox->setCurrentIndex(0);
    m_visa->departDateDTP->setDate(today);
    m_visa->departDateDTPCheckBox->setChecked(false);
    for (QLineEdit *edit :
        { m_visa->portLEdit, m_visa->vehicleLEdit, m_visa->PortNameEdit, m_visa->vehicleNameEdit })
        edit->clear();
    portTypeComboBoxChange();
    docTypeComboBoxChange();

    setQuietly(m_visa->ShoumeiDTP, today);
    ShoumeiDateChangeCheck = false;
    SetSelectMark(false, m_visa->ShoumeiDTPRPanel);
    UpdateCertificateFields();
    m_visa->ShoumeiShoComboBox->setCurrentIndex(0);
    for (QLineEdit *edit : { m_visa->ZaigaiKoukanLEdit, m_visa->HakyuuNoLEdit, m_visa->HonsekiLEdit })
        edit->clear();

    // "梱包・登録"
    for (QLineEdit *edit : { m_sale->receiptNoLEdit, m_sale->transNameLEdit, m_sale->noteLEdit })
        edit->clear();
    m_sale->sellDateDTP->setDate(today);
    m_sale->sellTimeDTP->setTime(now.time());
    m_sale->transOrNotComboBox->setCurrentIndex(0);
    transOrNotComboBoxChange();
    m_sale->ReceiptSumNEdit->setAsInt64(0);

    // The dates were set without their handlers (they must not count as picked), and an unchanged
    // date raises no change at all: what they decide is worked out again from the fields as they
    // now stand, so nothing of the previous sale's refusal survives.
    m_visa->updateLandingLabel(m_sale->sellDateDTP->date());
    m_visa->updateSixMonthLabel();
}

void VisitorPages::loadRecalled(const VisitorEntry &entry, const NoteConfirmation &confirmation,
    const std::function<void(const QString &)> &warn)
{
    m_passport->nameLEdit->setText(entry.name);
    m_passport->nationLEdit->setText(entry.nation);
    if (!entry.nation.isEmpty())
        m_passport->nationNameEdit->setText(m_hooks.countryNameLookup(entry.nation.toUpper()));
    m_passport->birthDTP->setDate(entry.birthDate);
    birthDTPChange();
    m_visa->statusLEdit->setText(entry.status);
    if (!entry.status.isEmpty())
        m_visa->StatusNameEdit->setText(m_hooks.statusNameLookup(entry.status));
    m_visa->landDateDTP->setDate(entry.landDate);
    landDateDTPChange();
    selectCode(m_passport->docTypeComboBox, entry.docType);
    selectCode(m_visa->portTypeComboBox, entry.portType);
    selectCode(m_sale->transOrNotComboBox, entry.transOrNot);
    docTypeComboBoxChange();
    m_passport->passportNoLEdit->setText(entry.passportNo);
    m_passport->landingPermitNoLEdit->setText(entry.landingPermitNo);
    // A stored departure date ticks its box: registration stores the date, port and flight only
    // while it is ticked, so a modification would otherwise drop them.
    if (entry.departDate) {
        m_visa->departDateDTP->setDate(*entry.departDate);
        m_visa->departDateDTPCheckBox->setChecked(true);
    }
    departDateDTPChange();
    m_visa->portLEdit->setText(entry.port);
    if (!entry.port.isEmpty())
        m_visa->PortNameEdit->setText(m_hooks.portNameLookup(entry.port.toUpper()));
    m_visa->vehicleLEdit->setText(entry.vehicle);
    if (!entry.vehicle.isEmpty())
        m_visa->vehicleNameEdit->setText(m_hooks.shipNameLookup(entry.vehicle.toUpper()));
    m_sale->sellDateDTP->setDate(entry.sellDate);
    m_sale->sellTimeDTP->setTime(entry.sellTime);
    m_sale->receiptNoLEdit->setText(entry.receiptNo);
    m_sale->transNameLEdit->setText(entry.transName);

    if (confirmation.kind >= 0) {
        m_visa->ShoumeiShoComboBox->setCurrentIndex(confirmation.kind);
        UpdateCertificateFields();
        if (confirmation.mission)
            m_visa->ZaigaiKoukanLEdit->setText(*confirmation.mission);
        if (confirmation.dateItem) {
            // A date that cannot be read is not marked as picked: the clerk enters it again.
            if (const std::optional<QDate> date = ConfirmationDate(*confirmation.dateItem)) {
                m_visa->ShoumeiDTP->setDate(*date);
                ShoumeiDTPChange();
            } else if (warn) {
                warn(ConfirmationDateWarning(confirmation.kind));
            }
        }
        if (confirmation.domicile)
            m_visa->HonsekiLEdit->setText(*confirmation.domicile);
        if (confirmation.issueNo)
            m_visa->HakyuuNoLEdit->setText(*confirmation.issueNo);
    }
    m_sale->noteLEdit->setText(confirmation.note);
    m_sale->ReceiptSumNEdit->setAsInt64(entry.receiptSum);
}

void VisitorPages::addToSalePage(QWidget *widget)
{
    m_sale->addToSalePage(widget);
}

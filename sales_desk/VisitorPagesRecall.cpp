// The reset and the recall of the visitor pages' fields.
#include "sales_desk/VisitorPages.h"

#include "shared/TNumberEdit.h"

#include <QBoxLayout>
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
    for (QLineEdit *edit : { m_scanner, m_name, m_nation, m_nationName, m_passportNo, m_permitNo })
        edit->clear();
    m_docType->setCurrentIndex(0);
    // "査証情報"
    m_status->clear();
    m_statusName->clear();
    setQuietly(m_landDate, today.addDays(-14));
    landDateChangeCheck = false;
    SetSelectMark(false, m_landMarker);
    setQuietly(m_birth, today.addMonths(-240));
    BirthChangeCheck = false;
    SetSelectMark(false, m_birthMarker);
    m_birthCaution->clear();

    m_portType->setCurrentIndex(0);
    m_departDate->setDate(today);
    m_departTick->setChecked(false);
    for (QLineEdit *edit : { m_port, m_vehicle, m_portName, m_vehicleName })
        edit->clear();
    portTypeComboBoxChange();
    docTypeComboBoxChange();

    setQuietly(m_certificateDate, today);
    ShoumeiDateChangeCheck = false;
    SetSelectMark(false, m_certificateMarker);
    UpdateCertificateFields();
    m_certificateKind->setCurrentIndex(0);
    for (QLineEdit *edit : { m_mission, m_certificateNo, m_domicile })
        edit->clear();

    // "梱包・登録"
    for (QLineEdit *edit : { m_receiptNo, m_transName, m_note })
        edit->clear();
    m_sellDate->setDate(today);
    m_sellTime->setTime(now.time());
    m_transOrNot->setCurrentIndex(0);
    transOrNotComboBoxChange();
    m_receiptSum->setAsInt64(0);

    // The dates were set without their handlers (they must not count as picked), and an unchanged
    // date raises no change at all: what they decide is worked out again from the fields as they
    // now stand, so nothing of the previous sale's refusal survives.
    updateLandingLabel();
    updateSixMonthLabel();
}

void VisitorPages::loadRecalled(const VisitorEntry &entry, const NoteConfirmation &confirmation,
    const std::function<void(const QString &)> &warn)
{
    m_name->setText(entry.name);
    m_nation->setText(entry.nation);
    if (!entry.nation.isEmpty())
        m_nationName->setText(m_hooks.countryNameLookup(entry.nation.toUpper()));
    m_birth->setDate(entry.birthDate);
    birthDTPChange();
    m_status->setText(entry.status);
    if (!entry.status.isEmpty())
        m_statusName->setText(m_hooks.statusNameLookup(entry.status));
    m_landDate->setDate(entry.landDate);
    landDateDTPChange();
    selectCode(m_docType, entry.docType);
    selectCode(m_portType, entry.portType);
    selectCode(m_transOrNot, entry.transOrNot);
    docTypeComboBoxChange();
    m_passportNo->setText(entry.passportNo);
    m_permitNo->setText(entry.landingPermitNo);
    // A stored departure date ticks its box: registration stores the date, port and flight only
    // while it is ticked, so a modification would otherwise drop them.
    if (entry.departDate) {
        m_departDate->setDate(*entry.departDate);
        m_departTick->setChecked(true);
    }
    departDateDTPChange();
    m_port->setText(entry.port);
    if (!entry.port.isEmpty())
        m_portName->setText(m_hooks.portNameLookup(entry.port.toUpper()));
    m_vehicle->setText(entry.vehicle);
    if (!entry.vehicle.isEmpty())
        m_vehicleName->setText(m_hooks.shipNameLookup(entry.vehicle.toUpper()));
    m_sellDate->setDate(entry.sellDate);
    m_sellTime->setTime(entry.sellTime);
    m_receiptNo->setText(entry.receiptNo);
    m_transName->setText(entry.transName);

    if (confirmation.kind >= 0) {
        m_certificateKind->setCurrentIndex(confirmation.kind);
        UpdateCertificateFields();
        if (confirmation.mission)
            m_mission->setText(*confirmation.mission);
        if (confirmation.dateItem) {
            // A date that cannot be read is not marked as picked: the clerk enters it again.
            if (const std::optional<QDate> date = ConfirmationDate(*confirmation.dateItem)) {
                m_certificateDate->setDate(*date);
                ShoumeiDTPChange();
            } else if (warn) {
                warn(ConfirmationDateWarning(confirmation.kind));
            }
        }
        if (confirmation.domicile)
            m_domicile->setText(*confirmation.domicile);
        if (confirmation.issueNo)
            m_certificateNo->setText(*confirmation.issueNo);
    }
    m_note->setText(confirmation.note);
    m_receiptSum->setAsInt64(entry.receiptSum);
}

void VisitorPages::addToSalePage(QWidget *widget)
{
    auto *content = m_salePage->findChild<QWidget *>(m_salePage->objectName() + QStringLiteral("Content"));
    auto *layout = content ? qobject_cast<QBoxLayout *>(content->layout()) : nullptr;
    if (!layout)
        return;
    // Above the stretch that closes the page.
    layout->insertWidget(layout->count() - 1, widget);
}

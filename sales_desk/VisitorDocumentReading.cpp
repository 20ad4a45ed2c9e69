// The document readers' side of the visitor pages: the mapping of a passport zone's or a Visit Japan
// Web code's values onto the fields of "パスポート情報" and "査証情報".

#include "sales_desk/VisitorPages.h"

#include "capture/PassportZone.h"
#include "sales_desk/PassportPage.h"
#include "sales_desk/VisaPage.h"
#include "shared/AppMessageDlg.h"
#include "shared/WarningSound.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The reader runs the date's change handling itself, once, and only where its rules say.
void setDateFromReader(QDateEdit *picker, const QDate &date)
{
    const QSignalBlocker once(picker);
    picker->setDate(date);
}

void warn(const QString &text)
{
    AppMessageDlg(text, MsgKind::Warning, MsgButton::OK);
}

} // namespace

void VisitorPages::setNationFromReader(const QString &code)
{
    m_passport->nationLEdit->setText(code);
    m_passport->nationNameEdit->setText(m_hooks.countryNameLookup(m_passport->nationLEdit->text().toUpper()));
}

bool VisitorPages::ReadPassportMRZ(const QString &S, bool Err_Output)
{
    const PassportZoneResult result = PassportZoneReader([this] { return m_hooks.now().date(); }).read(S);
    // What the reader gave before a failing step stays on the form.
    if (result.passportDocType)
        m_passport->docTypeComboBox->setCurrentIndex(0);
    if (result.name) {
        m_passport->nameLEdit->clear();
        m_passport->nameLEdit->setText(*result.name);
    }
    if (result.nation)
        setNationFromReader(*result.nation);
    if (result.birthDate) {
        setDateFromReader(m_passport->birthDTP, *result.birthDate);
        birthDTPChange();
    }
    if (result.passportNo)
        m_passport->passportNoLEdit->setText(*result.passportNo);
    if (!result.ok) {
        if (Err_Output) {
            WarningBeep(SoundKind::Exclamation);
            warn(result.error);
        }
        return false;
    }
    m_scannerField->MRZInputEdit->setText(S);
    m_scannerField->MRZInputEdit->selectAll();
    return true;
}

bool VisitorPages::ReadVisitJapanQR(const QString &QR_Str, bool Err_Output)
{
    // A read that waits for the key set's download lets no second read start meanwhile.
    if (m_readingCode)
        return false;
    m_readingCode = true;
    const VisitJapanQRResult result = m_hooks.readVisitJapanCode(QR_Str);
    m_readingCode = false;

    if (result.keyCheckWarning)
        warn(VisitJapanQRReader::kKeyCheckWarning);
    if (result.name)
        m_passport->nameLEdit->setText(*result.name);
    if (result.nation)
        setNationFromReader(*result.nation);
    if (result.birthDate) {
        setDateFromReader(m_passport->birthDTP, *result.birthDate);
        if (result.birthCaution.isEmpty()) {
            birthDTPChange();
        } else {
            // Only partly known: the clerk still has to pick the date.
            m_passport->birthDTPCautionLabel->setText(result.birthCaution);
            warn(result.birthCaution);
            SetSelectMark(false, m_passport->birthDTPRPanel);
        }
    }
    if (result.docType) {
        const int index
            = VisitJapanQRReader::docTypeIndex(VisitorFieldChecks::docTypeItems(), *result.docType);
        if (index >= 0)
            m_passport->docTypeComboBox->setCurrentIndex(index);
    }
    if (result.passportNo)
        m_passport->passportNoLEdit->setText(*result.passportNo);
    if (result.status) {
        m_visa->statusLEdit->setText(*result.status);
        m_visa->StatusNameEdit->setText(m_hooks.statusNameLookup(*result.status));
    }
    if (result.landDate) {
        setDateFromReader(m_visa->landDateDTP, *result.landDate);
        landDateDTPChange();
    }
    if (result.stayExpired)
        warn(VisitJapanQRReader::kStayExpired);
    if (!result.ok) {
        if (Err_Output) {
            WarningBeep(SoundKind::Exclamation);
            warn(VisitJapanQRReader::kErrorTitle + QStringLiteral("\r\n") + result.error);
        }
        return false;
    }
    return true;
}

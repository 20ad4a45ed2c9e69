// The document readers' side of the visitor pages: the scanner field, the demonstration button and
// the mapping of a passport zone's or a Visit Japan Web code's values onto the fields.

#include "sales_desk/VisitorPages.h"

#include "capture/PassportZone.h"
#include "shared/AppMessageDlg.h"
#include "shared/FieldMarking.h"
#include "shared/WarningSound.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

const QString VisitorPages::kDemoZone = QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<"
                                                       "C01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4");
const QColor VisitorPages::kMoneyGreen(192, 220, 192);

namespace {

const QString kScannerHint = QStringLiteral("パスポートスキャナや2次元コードリーダーを利用する場合は、ここに"
                                            "フォーカスがある（青い）状態で読み取ってください");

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

void VisitorPages::buildScannerField(QWidget *passportPage)
{
    m_scanner = new QLineEdit(passportPage);
    m_scanner->setObjectName(QStringLiteral("MRZInputEdit"));
    m_scanner->setToolTip(kScannerHint);
    m_scanner->setPlaceholderText(kScannerHint);
    // A scanner types plain ASCII: no input method in between.
    m_scanner->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_scanner->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    MarkFieldColor(*m_scanner, kMoneyGreen);
    m_scanner->installEventFilter(this);

    auto *demo = new QPushButton(QStringLiteral("デモ用パスポートスキャン"), passportPage);
    demo->setObjectName(QStringLiteral("Button4"));
    demo->hide();
    connect(demo, &QPushButton::clicked, this, [this] { Button4Click(); });

    // On the window's background like the fields below it, not on the page frame's.
    auto *strip = new QWidget(passportPage);
    strip->setObjectName(QStringLiteral("MRZInputStrip"));
    strip->setAutoFillBackground(true);
    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(9, 6, 9, 6);
    m_scanner->setParent(strip);
    demo->setParent(strip);
    line->addWidget(m_scanner, 1);
    line->addWidget(demo);
    if (auto *page = qobject_cast<QBoxLayout *>(passportPage->layout())) {
        page->setSpacing(0);
        page->insertWidget(0, strip);
    }
    // The page opens on the scanner field, also when the window first shows it; it is first in the
    // page's Enter and Tab order too (setUpEnterOrder).
    passportPage->installEventFilter(this);
}

void VisitorPages::MRZInputEditEnter()
{
    // The on-screen keyboard's Enter is not for the scanner.
    m_hooks.keyEnabled(m_scanner, false);
    MarkFieldColor(*m_scanner, kLightBlue);
}

void VisitorPages::MRZInputEditExit()
{
    MarkFieldColor(*m_scanner, kMoneyGreen);
}

bool VisitorPages::MRZInputEditKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    const QString text = m_scanner->text();
    const bool read
        = text.startsWith(QLatin1Char('P')) ? ReadPassportMRZ(text, true) : ReadVisitJapanQR(text, true);
    if (read) {
        WarningBeep(SoundKind::Asterisk);
        return false; // the Enter goes on to the field
    }
    // The next scan replaces the whole text.
    m_scanner->setFocus(Qt::OtherFocusReason);
    m_scanner->selectAll();
    WarningBeep(SoundKind::Exclamation);
    return true;
}

void VisitorPages::Button4Click()
{
    m_scanner->setText(kDemoZone);
    if (ReadPassportMRZ(kDemoZone, true)) {
        WarningBeep(SoundKind::Asterisk);
    } else {
        m_scanner->clear();
        m_scanner->setFocus(Qt::OtherFocusReason);
    }
}

void VisitorPages::setNationFromReader(const QString &code)
{
    m_nation->setText(code);
    m_nationName->setText(m_hooks.countryNameLookup(m_nation->text().toUpper()));
}

bool VisitorPages::ReadPassportMRZ(const QString &S, bool Err_Output)
{
    const PassportZoneResult result = PassportZoneReader([this] { return m_hooks.now().date(); }).read(S);
    // What the reader gave before a failing step stays on the form.
    if (result.passportDocType)
        m_docType->setCurrentIndex(0);
    if (result.name) {
        m_name->clear();
        m_name->setText(*result.name);
    }
    if (result.nation)
        setNationFromReader(*result.nation);
    if (result.birthDate) {
        setDateFromReader(m_birth, *result.birthDate);
        birthDTPChange();
    }
    if (result.passportNo)
        m_passportNo->setText(*result.passportNo);
    if (!result.ok) {
        if (Err_Output) {
            WarningBeep(SoundKind::Exclamation);
            warn(result.error);
        }
        return false;
    }
    m_scanner->setText(S);
    m_scanner->selectAll();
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
        m_name->setText(*result.name);
    if (result.nation)
        setNationFromReader(*result.nation);
    if (result.birthDate) {
        setDateFromReader(m_birth, *result.birthDate);
        if (result.birthCaution.isEmpty()) {
            birthDTPChange();
        } else {
            // Only partly known: the clerk still has to pick the date.
            m_birthCaution->setText(result.birthCaution);
            warn(result.birthCaution);
            SetSelectMark(false, m_birthMarker);
        }
    }
    if (result.docType) {
        const int index
            = VisitJapanQRReader::docTypeIndex(VisitorFieldChecks::docTypeItems(), *result.docType);
        if (index >= 0)
            m_docType->setCurrentIndex(index);
    }
    if (result.passportNo)
        m_passportNo->setText(*result.passportNo);
    if (result.status) {
        m_status->setText(*result.status);
        m_statusName->setText(m_hooks.statusNameLookup(*result.status));
    }
    if (result.landDate) {
        setDateFromReader(m_landDate, *result.landDate);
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

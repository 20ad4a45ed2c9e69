#include "sales_desk/TkstlProForm.h"

#include "core/KestrelDatabase.h"
#include "sales_desk/AboutText.h"
#include "sales_desk/LongTextRows.h"
#include "sales_desk/PrinterSetup.h"
#include "sales_desk/TkstlCustomerDForm.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/DamagedFiles.h"
#include "shared/FieldMarking.h"
#include "shared/LayoutSettings.h"
#include "shared/TextHelpers.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

using K = SettingKey;

// The settings window's creation, its files and database modes, and how its controls follow the
// settings. The pages, the controls' making, the buttons and the key set have files of their own
// (TkstlProForm*.cpp).

namespace {

// 14604281 as the old colour value ($DED7F9, blue-green-red): the field fails its check.
const QColor kFailedFieldColor(0xF9, 0xD7, 0xDE);

} // namespace

SettingsWindowHooks &TkstlProForm::hooks()
{
    static SettingsWindowHooks hooks;
    return hooks;
}

TkstlProForm::TkstlProForm(KestrelSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
{
    setObjectName(QStringLiteral("TkstlProForm"));
    setWindowTitle(QStringLiteral("Kestrel 設定"));
    setWindowIcon(KestrelIcon());
    // Title and close only: a minimised modal window would leave the program blocked with nothing
    // on screen, and the window has nothing to gain from maximising.
    UseDialogFrame(*this);
    setModal(true);
    buildWindow();
    // Wide enough for the longest shop name beside its caption where the screen has room (the
    // placement guard fits it into a smaller one); the page and the tab frame take about 40 px.
    resize(qMax(980, m_longTextRows->widthBesideCaptions() + 40), 680);
    for (std::size_t i = 0; i < KestrelSettingsValues::kCount; ++i)
        settingChanged(SettingKey(i));
    connect(m_settings, &KestrelSettings::changed, this, &TkstlProForm::settingChanged);
    FormCreate();
}

TkstlProForm::~TkstlProForm()
{
    // FormDestroy at program end.
    try {
        WriteINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    m_settings->set(K::SettingsWindowShown, false);
    m_customerDisplay.reset(); // owned by this window
}

QString TkstlProForm::printerFilePath() const
{
    return QFileInfo(m_settings->fileName()).absolutePath() + QStringLiteral("/Kestrel.prn");
}

void TkstlProForm::FormCreate()
{
    ClientCertDeadLineDate = QDateTime();
    m_settings->set(K::ThSendPause, false);
    try {
        ReadINIFile();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
        Resist_LocalRadioButtonClick();
    }

    LoadPrinterSetup(printerFilePath()); // a missing or damaged file leaves the system's default printer
    // The settings, layout and printer files are all read by now.
    if (const QStringList damaged = TakeDamagedFileNotices(); !damaged.isEmpty())
        AppMessageDlg(DamagedFilesMessage(damaged), MsgKind::Warning, MsgButton::OK);

    QFile license(QCoreApplication::applicationDirPath() + QStringLiteral("/Kestrel License.txt"));
    m_ownLicenceTerms
        = license.open(QIODevice::ReadOnly) ? QString::fromUtf8(license.read(1024 * 1024)) : QString();
    showLicenceText();

    DBOpenButtonClick(nullptr);
}

void TkstlProForm::showLicenceText()
{
    // Made at start-up, before any transfer has loaded libcurl: told again when the page is shown.
    const QString text = AboutText::licenceText(m_ownLicenceTerms);
    if (m_licenseMemo->toPlainText() != text)
        m_licenseMemo->setPlainText(text);
}

void TkstlProForm::ReadINIFile()
{
    m_settings->load();
    Resist_LocalRadioButtonClick();
    if (hooks().afterRead)
        hooks().afterRead(*this);
}

void TkstlProForm::WriteINIFile()
{
    m_settings->save();
    if (hooks().afterWrite)
        hooks().afterWrite(*this);
}

QString TkstlProForm::GetPassword() const
{
    return m_settings->text(K::QnDbPass);
}

bool TkstlProForm::NoEmbMode() const
{
    return m_settings->flag(K::NoEmbMode);
}

QRadioButton *TkstlProForm::checkedModeButton() const
{
    switch (m_settings->dbMode()) {
    case DbMode::MainPc:
        return m_local;
    case DbMode::OtherPc:
        return m_server;
    case DbMode::HqBrowse:
        return m_browse;
    case DbMode::None:
        break;
    }
    return nullptr;
}

void TkstlProForm::DBOpenButtonClick(QObject *sender)
{
    m_prevDbCheckObject = checkedModeButton();
    if (hooks().openDatabases)
        hooks().openDatabases(*this, sender);
    m_prevDbCheckObject = checkedModeButton();
}

DatabaseConnectionSettings TkstlProForm::connectionSettings() const
{
    return m_settings->values().connectionSettings();
}

void TkstlProForm::showPage(const QString &pageName)
{
    if (!pageName.isEmpty()) {
        for (QTabWidget *pages : findChildren<QTabWidget *>()) {
            if (QWidget *page = pages->findChild<QWidget *>(pageName)) {
                pages->setCurrentWidget(page);
                break;
            }
        }
    }
    // Over the main window, wherever it was opened from, whole on its screen, and kept above it by
    // the window manager.
    QWidget *owner = MessageDialogMainWindow();
    if (!owner || !owner->isVisible())
        owner = QApplication::activeWindow();
    if (owner == this)
        owner = nullptr;
    if (owner && owner->isVisible()) {
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    FitWindowIntoScreen(*this, owner);
    exec();
}

void TkstlProForm::setCodeDateLabels(const QString &codeUpdate, const std::optional<QString> &lqTaxRate)
{
    m_codeUpdateDateLabel->setText(codeUpdate);
    if (lqTaxRate)
        m_lqTaxRateDateLabel->setText(*lqTaxRate);
}

QObject *TkstlProForm::codeRefreshButton() const
{
    return findChild<QPushButton *>(QStringLiteral("Button8"));
}

void TkstlProForm::setClientCertDateText(const QString &text)
{
    m_clientCertDateText = text;
    m_clientCertDateLabel->setText(text);
}

// ---- settings and controls ----------------------------------------------------------------------

void TkstlProForm::settingChanged(SettingKey key)
{
    const QVariant value = m_settings->value(key);
    if (key == K::PaperSize) {
        if (QAbstractButton *radio = m_paperGroup->button(value.toInt()); radio && !radio->isChecked())
            radio->setChecked(true);
        return;
    }
    if (key == K::NoEmbMode) {
        updateEngineLabel();
        Resist_LocalRadioButtonClick();
        return;
    }
    const auto bound = m_bound.find(key);
    if (bound == m_bound.end())
        return;
    QWidget *widget = bound->second;
    if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
        if (value.toBool() && !radio->isChecked()) {
            radio->setChecked(true);
        } else if (!value.toBool() && radio->isChecked()) {
            // An exclusive radio button cannot be unchecked alone; a file may check no mode.
            radio->setAutoExclusive(false);
            radio->setChecked(false);
            radio->setAutoExclusive(true);
        }
        Resist_LocalRadioButtonClick();
    } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        if (box->isChecked() != value.toBool())
            box->setChecked(value.toBool());
        if (key == K::SendPause && value.toBool())
            showSendPauseWarning();
        if (key == K::CustomerD)
            CustomerDCheckBoxClick();
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->currentIndex() != value.toInt())
            combo->setCurrentIndex(value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->text() != value.toString())
            edit->setText(value.toString());
    }
}

void TkstlProForm::CustomerDCheckBoxClick()
{
    if (!m_settings->flag(K::CustomerD)) {
        if (m_customerDisplay)
            m_customerDisplay->hide();
        m_customerDisplay.reset(); // its destruction saves its lock and placement
        return;
    }
    if (!m_customerDisplay)
        m_customerDisplay = std::make_unique<TkstlCustomerDForm>(m_settings);
    if (TkstlCustomerDForm::hooks().made)
        TkstlCustomerDForm::hooks().made(*m_customerDisplay);
}

void TkstlProForm::showSendPauseWarning()
{
    AppMessageDlg(
        QStringLiteral("この設定は送信停止の解除忘れ防止のため\r\nKestrelを起動しなおすとチェックが外れます"),
        MsgKind::Warning, MsgButton::OK);
}

void TkstlProForm::idFieldChanged(QLineEdit *edit)
{
    static const QRegularExpression twentyOneDigits(QStringLiteral("^[0-9]{21}$"));
    if (twentyOneDigits.match(edit->text()).hasMatch())
        ClearFieldColor(*edit);
    else
        MarkFieldColor(*edit, kFailedFieldColor);
}

void TkstlProForm::updateEngineLabel()
{
    m_engineLabel->setText(
        NoEmbMode() ? QStringLiteral("Firebird Normal Server") : QStringLiteral("Firebird Embedded Server"));
}

void TkstlProForm::Resist_LocalRadioButtonClick()
{
    const bool main = m_local->isChecked();
    const auto find = [this](const char *name) { return findChild<QWidget *>(QString::fromLatin1(name)); };
    for (const char *name :
        { "SendPauseCheckBox", "TestServerCheckBox", "Button8", "ClientCertLoadButton", "BackupGroupBox",
            "RestoreGroupBox", "honbuDataButton", "Resist_LocalDBLEdit", "Brows2_ServerDBLEdit" })
        find(name)->setEnabled(main);
    // Outside the main PC the test box keeps its check: going back to the main PC must not turn
    // sending to production unnoticed. Only the main PC sends, so it has no effect meanwhile.
    find("ParentPCGroupBox")->setEnabled(m_server->isChecked() || (main && NoEmbMode()));
    find("deVuduServerGroupBox")->setEnabled(main || m_browse->isChecked());
    find("Resist_ServerDBLEdit")->setEnabled(m_server->isChecked());
    find("Browse_ServerDBLEdit")->setEnabled(m_browse->isChecked());
}

void TkstlProForm::TabSheet6Show()
{
    findChild<QWidget *>(QStringLiteral("honbuDataButton"))
        ->setEnabled(m_local->isChecked() && !m_settings->text(K::ShopDBID).isEmpty());
}

bool TkstlProForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
            if (edit == m_localDbEdit) {
                // An empty folder stays empty: a lone separator would name the root folder.
                if (!edit->text().isEmpty() && !edit->text().endsWith(QLatin1Char('/')))
                    edit->setText(edit->text() + QLatin1Char('/'));
            } else {
                const QString full = HalfKanaToFull(edit->text());
                if (full != edit->text())
                    edit->setText(full);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

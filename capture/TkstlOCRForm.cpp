/*
 * Drives the camera scan dialog: live frames are shown, tried for a passport zone and a code, and
 * the text found goes to the callbacks given to bindHooks. Showing the window starts the camera
 * through DevComboBoxSelect; the timer then hands the latest frame to m_worker, whose results
 * return as signals to zoneRead and codeRead. Each scan carries m_session as its ticket, so a
 * result from an earlier showing is told apart and dropped. m_pendingScans holds back new scans
 * while some are out, and FormCloseFlag marks that the window has its result and should close.
 */
#include "capture/TkstlOCRForm.h"

#include "capture/CameraFrameSource.h"
#include "capture/CameraModule.h"
#include "capture/CameraSettingsDialog.h"
#include "capture/FrameReaders.h"
#include "capture/FrameSource.h"
#include "capture/RecognitionWorker.h"
#include "capture/VideoWindow1.h"
#include "capture/ZoneScanText.h"
#include "core/KestrelSettings.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/WarningSound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The worker reports percent, so its values are scaled to this range: 40 percent puts the bar at
// 40 * 50 / 100 = 20.
constexpr int kProgressMaximum = 50;

// The instruction picture: a passport page with its zone in the band and a code in the square.
QPixmap instructionPicture()
{
    QPixmap picture(96, 68);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x50, 0x80), 2));
    painter.setBrush(QColor(0xF4, 0xF1, 0xE6));
    painter.drawRoundedRect(QRectF(2, 6, 56, 58), 4, 4);
    painter.setBrush(QColor(0xC8, 0xC8, 0xC8));
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(8, 14, 16, 20)); // the photograph
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawLine(QPointF(8, 50), QPointF(52, 50));
    painter.drawLine(QPointF(8, 56), QPointF(52, 56));
    painter.setPen(QPen(QColor(0xD0, 0x30, 0x30), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(4, 45, 52, 16)); // the band of the guide
    // A code in the square of the guide, black on white in either theme.
    const QRectF code(66, 16, 26, 26);
    painter.setPen(Qt::NoPen);
    painter.fillRect(code.adjusted(-2, -2, 2, 2), Qt::white);
    painter.setBrush(Qt::black);
    // Five cells of 5.2 fill the 26-pixel square. A cell stays white when (i * 7 + j * 3) % 4 is
    // 1, as for i = 0, j = 3 (9 % 4 = 1); the four corners come out dark.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if ((i * 7 + j * 3) % 4 != 1 || (i % 4 == 0 && j % 4 == 0))
                painter.drawRect(QRectF(code.left() + i * 5.2, code.top() + j * 5.2, 5.2, 5.2));
    painter.setPen(QPen(QColor(0xD0, 0x30, 0x30), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(code.adjusted(-3, -3, 3, 3));
    return picture;
}

} // namespace

TkstlOCRForm::TkstlOCRForm(QWidget *parent)
    : TkstlOCRForm(std::make_unique<CameraFrameSource>(), CameraModule::lazyReaders(), nullptr, parent)
{
}

// Widgets are built before the signals are connected because the handlers use them, and FormCreate
// comes last since it ticks the mirror box. The settings object is not owned and must outlive the
// form, whose destructor still writes to it.
TkstlOCRForm::TkstlOCRForm(std::unique_ptr<FrameSource> source, std::unique_ptr<FrameReaders> readers,
    KestrelSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
    , m_source(std::move(source))
    , m_worker(std::make_unique<RecognitionWorker>(std::move(readers)))
{
    setObjectName(QStringLiteral("TkstlOCRForm"));
    setWindowTitle(QStringLiteral("Kestrel  PASSPORT Scan"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    buildWindow();
    resize(774, 586);
    setMinimumSize(600, 400);

    connect(m_source.get(), &FrameSource::frameChanged, this,
        [this] { m_videoWindow->setFrame(m_source->latestFrame()); });
    connect(m_source.get(), &FrameSource::errorOccurred, this, [this](const QString &text) {
        qWarning("camera: %s", qUtf8Printable(text));
        // An error from a camera already stopped, or while the window is hidden, is logged and
        // nothing more. Otherwise scanning ends before the message appears, so no tick starts a
        // scan behind it.
        if (!isVisible() || !m_source->isActive())
            return;
        stopScanning();
        m_source->stop();
        m_videoWindow->clearFrame();
        AppMessageDlg(m_devComboBox->currentText() + QStringLiteral("\r\n") + kBusyText, MsgKind::Warning,
            MsgButton::OK);
    });
    connect(m_worker.get(), &RecognitionWorker::zoneRead, this, &TkstlOCRForm::zoneRead);
    connect(m_worker.get(), &RecognitionWorker::codeRead, this, &TkstlOCRForm::codeRead);
    // Progress that arrives after done() has zeroed the count is ignored, so the bar stays at 0
    // for the next showing.
    connect(m_worker.get(), &RecognitionWorker::progress, this, [this](int percent) {
        if (m_pendingScans > 0)
            m_progressBar1->setValue(qBound(0, percent, 100) * kProgressMaximum / 100);
    });
    FormCreate();
}

TkstlOCRForm::~TkstlOCRForm()
{
    // FormDestroy
    m_timer1->stop();
    m_source->stop();
    try {
        SaveFormPlacement(*this, kPlacementName, -1);
        // Never listed (the program ended right after its start): the saved camera stays.
        if (m_camerasListed)
            m_settings->set(SettingKey::CameraDev,
                m_devComboBox->currentIndex() >= 0 ? m_devComboBox->currentText() : QString());
        m_settings->set(SettingKey::CameraMirroring, m_mirrorCheckBox->isChecked());
        m_settings->saveKeys({ SettingKey::CameraDev, SettingKey::CameraMirroring });
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    m_worker.reset(); // waits for a scan still running
}

void TkstlOCRForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 6, 8, 6);
    auto *deviceLabel = new QLabel(QStringLiteral("デバイス"), top);
    deviceLabel->setObjectName(QStringLiteral("Label1"));
    topRow->addWidget(deviceLabel);
    m_devComboBox = new QComboBox(top);
    m_devComboBox->setObjectName(QStringLiteral("DevComboBox"));
    m_devComboBox->setPlaceholderText(QStringLiteral("カメラデバイスを選択してください。"));
    m_devComboBox->setMinimumWidth(300);
    // activated fires on a user's choice and not on setCurrentIndex, so refilling the list in
    // RefreshDeviceList does not start a camera by itself.
    connect(m_devComboBox, &QComboBox::activated, this, [this] { DevComboBoxSelect(); });
    topRow->addWidget(m_devComboBox, 1);
    m_speedButton1 = new QToolButton(top);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speedButton1->setText(QStringLiteral("設定"));
    m_speedButton1->setToolTip(QStringLiteral("カメラの設定"));
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { Button2Click(); });
    topRow->addWidget(m_speedButton1);
    m_mirrorCheckBox = new QCheckBox(QStringLiteral("カメラミラーリング（ソフトウェア）"), top);
    m_mirrorCheckBox->setObjectName(QStringLiteral("MirrorCheckBox"));
    // clicked, unlike toggled, is not raised by setChecked, so loading the saved value in
    // FormCreate starts nothing. A click restarts the camera, which applies the new mirroring.
    connect(m_mirrorCheckBox, &QCheckBox::clicked, this, [this] { DevComboBoxSelect(); });
    topRow->addWidget(m_mirrorCheckBox);
    layout->addWidget(top);

    m_videoWindow = new VideoWindow1(this);
    layout->addWidget(m_videoWindow, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(8, 4, 8, 6);
    bottomColumn->setSpacing(4);
    m_progressBar1 = new QProgressBar(bottom);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setRange(0, kProgressMaximum);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setFixedHeight(10);
    bottomColumn->addWidget(m_progressBar1);
    auto *instructionRow = new QHBoxLayout;
    auto *picture = new QLabel(bottom);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(instructionPicture());
    instructionRow->addWidget(picture);
    auto *instruction
        = new QLabel(QStringLiteral("中心の枠に、パスポートの「MRZゾーン」または「Visit Japan Web "
                                    "2次元コード」をあわせ続けてスキャンしてください。"),
            bottom);
    instruction->setObjectName(QStringLiteral("Label2"));
    instruction->setWordWrap(true);
    instructionRow->addWidget(instruction, 1);
    bottomColumn->addLayout(instructionRow);
    m_scanMemo = new QLineEdit(bottom);
    m_scanMemo->setObjectName(QStringLiteral("ScanMemo"));
    m_scanMemo->setReadOnly(true);
    m_scanMemo->setFocusPolicy(Qt::NoFocus);
    bottomColumn->addWidget(m_scanMemo);
    const auto hiddenButton = [bottom](const char *name, const QString &text) {
        auto *button = new QPushButton(text, bottom);
        button->setObjectName(QString::fromLatin1(name));
        button->hide();
        return button;
    };
    m_ocrScanButton = hiddenButton("OCRScanButton", QStringLiteral("OCR Scan"));
    m_obrScanButton = hiddenButton("OBRScanButton", QStringLiteral("OBR Scan"));
    m_button1 = hiddenButton("Button1", QStringLiteral("Button1"));
    connect(m_ocrScanButton, &QPushButton::clicked, this, [this] { OCRScanButtonClick(); });
    connect(m_obrScanButton, &QPushButton::clicked, this, [this] { OBRScanButtonClick(); });
    connect(m_button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    layout->addWidget(bottom);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kScanInterval);
    connect(m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TkstlOCRForm::FormCreate()
{
    try {
        LoadFormPlacement(*this, kPlacementName, false);
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
    }
    m_mirrorCheckBox->setChecked(m_settings->flag(SettingKey::CameraMirroring));
}

void TkstlOCRForm::bindHooks(CameraWindowHooks hooks)
{
    // Stored first, since RefreshDeviceList already calls setScanButtonEnabled through m_hooks. A
    // later bindHooks does not rebuild the list and just reports to the new hook.
    m_hooks = std::move(hooks);
    if (!m_camerasListed)
        RefreshDeviceList(m_settings->text(SettingKey::CameraDev)); // tells the camera button
    else if (m_hooks.setScanButtonEnabled)
        m_hooks.setScanButtonEnabled(scanButtonEnabled(hasCamera()));
}

bool TkstlOCRForm::hasCamera() const
{
    return !m_source->cameraNames().isEmpty();
}

bool TkstlOCRForm::scanButtonEnabled(bool cameraFound) const
{
    // Without the camera module no camera can be found: the button stays on so that its click
    // tells the clerk why.
    return cameraFound || !m_source->unavailableText().isEmpty();
}

bool TkstlOCRForm::showModally()
{
    if (const QString problem = m_source->unavailableText(); !problem.isEmpty()) {
        AppMessageDlg(problem, MsgKind::Warning, MsgButton::OK);
        return false;
    }
    exec();
    return true;
}

void TkstlOCRForm::setScanInterval(int milliseconds)
{
    m_timer1->setInterval(milliseconds);
}

void TkstlOCRForm::RefreshDeviceList(const QString &name)
{
    m_devComboBox->clear();
    const QStringList names = m_source->cameraNames();
    m_devComboBox->addItems(names);
    // indexOf gives -1 for a name that is not in the list, such as a camera since unplugged;
    // nothing is selected then, the placeholder text shows and DevComboBoxSelect starts no camera.
    m_devComboBox->setCurrentIndex(int(names.indexOf(name)));
    m_camerasListed = true;
    if (m_hooks.setScanButtonEnabled)
        m_hooks.setScanButtonEnabled(scanButtonEnabled(!names.isEmpty()));
}

// Prepares a fresh scan session and lists the cameras again, so devices added or removed since the
// last showing are noticed. The first listing selects the saved camera; later ones keep the
// current choice.
void TkstlOCRForm::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; it must not reset a session that is under way.
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // FormShow
    FormCloseFlag = false;
    m_scanMemo->clear();
    OCRScanEnabled = false;
    OBRScanEnabled = false;
    // A new ticket separates this showing from results still on their way. The count restarts with
    // it, because zoneRead and codeRead return on an old ticket before counting down.
    ++m_session;
    m_pendingScans = 0;
    if (!m_camerasListed)
        RefreshDeviceList(m_settings->text(SettingKey::CameraDev));
    else
        RefreshDeviceList(m_devComboBox->currentIndex() >= 0 ? m_devComboBox->currentText() : QString());
    DevComboBoxSelect();
}

// Starts no new scans but leaves the camera running and lets scans in flight finish. Their results
// find the timer stopped and so do not switch the scan flags back on.
void TkstlOCRForm::stopScanning()
{
    m_timer1->stop();
    OCRScanEnabled = false;
    OBRScanEnabled = false;
    m_ocrScanButton->setEnabled(false);
    m_obrScanButton->setEnabled(false);
}

// Stops everything, then starts the selected camera with the current mirroring. The device list,
// the mirror box and showEvent all come here; with no selection or a failed start the window stays
// open and idle.
void TkstlOCRForm::DevComboBoxSelect()
{
    stopScanning();
    m_agreement.reset();
    m_source->stop();
    m_videoWindow->clearFrame();
    m_speedButton1->setEnabled(false);
    if (m_devComboBox->currentIndex() < 0)
        return;
    const QString name = m_devComboBox->currentText();
    if (!m_source->start(name)) {
        AppMessageDlg(name + QStringLiteral("\r\n") + kBusyText, MsgKind::Warning, MsgButton::OK);
        return;
    }
    m_speedButton1->setEnabled(m_source->hasSettings());
    m_timer1->start();
    m_source->setRotation(m_mirrorCheckBox->isChecked() ? FLIP_HORZ : ROTATE_NONE);
    // m_pendingScans is left as it is: a scan of the former run may still be out, and Timer1Timer
    // waits until its result has been counted down.
    OCRScanEnabled = true;
    OBRScanEnabled = true;
    m_ocrScanButton->setEnabled(true);
    m_obrScanButton->setEnabled(true);
}

// Both scans of a round start on one tick, and the next round waits for both results. With 500 ms
// ticks and a round that takes 1200 ms, the ticks at 500 and 1000 are skipped and the one at 1500
// starts the next.
void TkstlOCRForm::Timer1Timer()
{
    // A tick while a scan runs starts none: the recogniser may take longer than a tick.
    if (m_pendingScans == 0) {
        OCRScanButtonClick();
        OBRScanButtonClick();
    }
    closeWhenFlagged();
}

void TkstlOCRForm::OCRScanButtonClick()
{
    if (!OCRScanEnabled)
        return;
    const QImage frame = m_source->latestFrame();
    if (frame.isNull())
        return;
    OCRScanEnabled = false;
    m_progressBar1->setValue(0);
    ++m_pendingScans;
    m_worker->scanZone(frame, m_session);
}

void TkstlOCRForm::zoneRead(quint64 ticket, const QString &text)
{
    if (ticket != m_session)
        return; // the window was closed meanwhile
    // Counted down only for the current ticket: an old result would take the zeroed count below 0,
    // and the test for 0 in Timer1Timer would then fail and hold scanning back.
    --m_pendingScans;
    m_scanMemo->setText(ZoneScanText::fromRecognised(text));
    if (m_hooks.clearScannerField)
        m_hooks.clearScannerField();
    Button1Click();
    m_progressBar1->setValue(0);
    // A stopped timer means the reader accepted the zone or failed, or the camera was stopped; the
    // flag stays off then.
    if (!FormCloseFlag && m_timer1->isActive())
        OCRScanEnabled = true;
    closeWhenFlagged();
}

bool TkstlOCRForm::callReader(const std::function<bool(const QString &)> &reader, const QString &text)
{
    if (!reader)
        return false;
    try {
        return reader(text);
    } catch (const AppError &error) {
        // The readers report what the document says; this is the program failing (a stopped database):
        // told once, and no more scans until the window is shown again.
        stopScanning();
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return false;
    }
}

// Offers the memo's zone to the agreement check and, once that passes, to the reader. For zones A,
// B, B the first two results stop here and the third reaches the reader.
void TkstlOCRForm::Button1Click()
{
    // One frame is not enough: no check digit covers the name, and a misread name would go out.
    if (!m_agreement.offer(m_scanMemo->text()))
        return;
    if (!callReader(m_hooks.readPassportMRZ, m_scanMemo->text()))
        return; // a zone that does not read is silent: scanning goes on
    stopScanning();
    beep(kSoundAsterisk);
    // Sets the flag only; zoneRead closes the window after it has reset the progress bar.
    FormCloseFlag = true;
}

void TkstlOCRForm::OBRScanButtonClick()
{
    if (!OBRScanEnabled)
        return;
    const QImage frame = m_source->latestFrame();
    if (frame.isNull())
        return;
    OBRScanEnabled = false;
    ++m_pendingScans;
    m_worker->scanCode(frame, m_session);
}

// Takes one code result. No value means that the frame gave no code and scanning goes on; a code
// arriving after a zone was accepted is dropped, as the window is already closing.
void TkstlOCRForm::codeRead(quint64 ticket, const std::optional<QString> &data)
{
    if (ticket != m_session)
        return;
    --m_pendingScans;
    if (!data || FormCloseFlag) {
        if (!FormCloseFlag && m_timer1->isActive())
            OBRScanEnabled = true;
        closeWhenFlagged();
        return;
    }
    // The code reader's dialogs may stay open for a while: no scan runs under them.
    stopScanning();
    // Unlike a zone, a decoded code ends the showing whatever the reader answers: true sounds the
    // asterisk (64); false, an unset hook or an AppError sounds the exclamation (48).
    const bool read = callReader(m_hooks.readVisitJapanQR, *data);
    beep(read ? kSoundAsterisk : kSoundExclamation);
    FormCloseFlag = true;
    closeWhenFlagged();
}

// The flag stays set until the next showEvent, so the visibility test keeps later calls from
// closing a hidden window again.
void TkstlOCRForm::closeWhenFlagged()
{
    if (FormCloseFlag && isVisible())
        close();
}

void TkstlOCRForm::beep(int sound)
{
    if (m_hooks.messageBeep)
        m_hooks.messageBeep(sound);
    else
        WarningBeep(sound == kSoundExclamation ? SoundKind::Exclamation : SoundKind::Asterisk);
}

void TkstlOCRForm::Button2Click()
{
    if (QWidget *panel = m_source->settingsPanel(nullptr)) {
        CameraSettingsDialog dialog(panel, m_devComboBox->currentText(), this);
        dialog.exec();
    }
}

void TkstlOCRForm::done(int result)
{
    // FormClose, for the close button, Escape and the window's own close alike.
    stopScanning();
    m_source->stop();
    m_videoWindow->clearFrame();
    ++m_session; // results still coming are dropped
    m_pendingScans = 0;
    m_progressBar1->setValue(0);
    QDialog::done(result);
}

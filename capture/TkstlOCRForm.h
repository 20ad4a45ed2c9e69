#pragma once

#include "capture/ZoneAgreement.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>

class FrameReaders;
class FrameSource;
class KestrelSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class RecognitionWorker;
class VideoWindow1;

// What the camera window calls in the main window; bound by the program's wiring. An entry not set
// reads nothing and does nothing.
struct CameraWindowHooks {
    // The zone reader, silent on failure (the scanner field is emptied first through clearScannerField).
    std::function<bool(const QString &zone)> readPassportMRZ;
    // The code reader, which shows its own error.
    std::function<bool(const QString &code)> readVisitJapanQR;
    std::function<void()> clearScannerField;
    // The main window's camera button, enabled exactly when a camera exists.
    std::function<void(bool enabled)> setScanButtonEnabled;
    // The system sounds kSoundAsterisk and kSoundExclamation; empty: the program's two sounds.
    std::function<void(int sound)> messageBeep;
};

// The camera window: the live picture under a guide, and every 500 ms a try of both readers on the latest
// frame, on the recognition thread. It closes itself after a zone that reads (the same in two frames in a
// row) or after any decoded code.
class TkstlOCRForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kSoundAsterisk = 64;
    static constexpr int kSoundExclamation = 48;
    static constexpr int kScanInterval = 500;
    static inline const QString kPlacementName = QStringLiteral("OCRForm");
    static inline const QString kBusyText = QStringLiteral(
        "このカメラデバイスはただいま使用できません。\r\n他のアプリで使用中の可能性があります。");

    // The cameras of this PC and Tesseract and ZBar, from the camera module loaded at their first use,
    // and the program's settings.
    explicit TkstlOCRForm(QWidget *parent = nullptr);
    // Any source and readers (tests); null settings: the program's.
    TkstlOCRForm(std::unique_ptr<FrameSource> source, std::unique_ptr<FrameReaders> readers,
        KestrelSettings *settings, QWidget *parent = nullptr);
    ~TkstlOCRForm() override;

    // Takes the hooks and tells the main window's camera button whether a camera exists. The cameras
    // are listed here (or at the first show, when that comes first), not when the window is made:
    // the first look for cameras loads the system's video support.
    void bindHooks(CameraWindowHooks hooks);
    bool hasCamera() const;
    // Shows the window modally; without the camera module tells the clerk so instead (false).
    bool showModally();
    FrameSource &source() const { return *m_source; }
    VideoWindow1 *videoWindow() const { return m_videoWindow; }
    void setScanInterval(int milliseconds);

    // The hidden buttons' click actions, which the timer runs.
    void OCRScanButtonClick();
    void OBRScanButtonClick();
    void Button1Click();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    bool scanButtonEnabled(bool cameraFound) const;
    void FormCreate();
    void RefreshDeviceList(const QString &name);
    void DevComboBoxSelect();
    void Button2Click();
    void stopScanning();
    void zoneRead(quint64 ticket, const QString &text);
    void codeRead(quint64 ticket, const std::optional<QString> &data);
    // The reader's answer; false, scanning stopped and the error shown when it raises AppError.
    bool callReader(const std::function<bool(const QString &)> &reader, const QString &text);
    void beep(int sound);
    void closeWhenFlagged();

    KestrelSettings *m_settings = nullptr;
    std::unique_ptr<FrameSource> m_source;
    std::unique_ptr<RecognitionWorker> m_worker;
    CameraWindowHooks m_hooks;

    bool OCRScanEnabled = false;
    bool OBRScanEnabled = false;
    bool FormCloseFlag = false;
    bool m_camerasListed = false; // the device list holds this PC's cameras
    quint64 m_session = 0; // a result of an earlier showing is dropped
    int m_pendingScans = 0;
    ZoneAgreement m_agreement; // the zone goes to the reader only when two frames in a row agree

    QComboBox *m_devComboBox = nullptr;
    QToolButton *m_speedButton1 = nullptr;
    QCheckBox *m_mirrorCheckBox = nullptr;
    VideoWindow1 *m_videoWindow = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
    QLineEdit *m_scanMemo = nullptr;
    QPushButton *m_ocrScanButton = nullptr;
    QPushButton *m_obrScanButton = nullptr;
    QPushButton *m_button1 = nullptr;
    QTimer *m_timer1 = nullptr;
};

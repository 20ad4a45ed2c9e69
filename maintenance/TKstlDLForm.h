#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// "Kestrel ダウンロード": the installer download's progress, with the abort button. It stays on
// top of its owner, centred over it, and keeps the user's input to itself while it is shown.
// The abort button and Esc ask the running download to stop; the window itself stays until the
// check that made it ends.
class TKstlDLForm : public QDialog {
    Q_OBJECT

public:
    explicit TKstlDLForm(QWidget *owner = nullptr);

    // Shows the window centred over its owner (over the screen without one).
    void showCentred();
    // The bar and the abort button appear; status empty, bar at 0.
    void startProgress();
    // Received bytes of total (0: the server sent no length, the bar shows it is busy).
    void setProgress(qint64 received, qint64 total);
    void setFinished();
    void clearStatus();

    // "ファイル ダウンロード中 50% 512KB/1024KB", or "ファイル ダウンロード中 512KB" without a length.
    static QString progressText(qint64 received, qint64 total);
    // Received bytes as a rounded percentage of total (halves to even).
    static int percent(qint64 received, qint64 total);

    QLabel *StatusLabel() const { return m_statusLabel; }
    QProgressBar *ProgressBar1() const { return m_progressBar; }
    QPushButton *AbortBitBtn() const { return m_abortButton; }

signals:
    void abortRequested();

public slots:
    void AbortBitBtnClick();
    // Esc, and the window's own cancel: abort instead of closing.
    void reject() override;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_abortButton = nullptr;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QTimer;
struct SendDataThHost;

// The sender's part of the main window: the send log `SendTimeListBox` (newest on top, at most 50
// lines), the picture `SendImage` shown while a post is under way, the status label `ErrorLabel`
// and the countdown to the next cycle (`SendTimeLabel`, `SendCounterProgressBar`, driven by the
// 500 ms `SendCounterTimer`). The sender thread reaches it only through the main thread.
class SendStatusPanel : public QWidget {
    Q_OBJECT

public:
    explicit SendStatusPanel(QWidget *parent = nullptr);

    // Main-PC mode decides the countdown's words; unset: main PC.
    void setMainPcCheck(std::function<bool()> isMainPc) { m_isMainPc = std::move(isMainPc); }

    // Starts the countdown of intervalMs.
    void StartCountdown(int intervalMs);
    // Puts lines on top of the send log, the first line topmost, and keeps the newest 50.
    void addLogLines(const QStringList &topFirst);
    void showSending(bool sending);
    void setErrorLabel(const QString &text, bool shown);

    // One tick of the countdown.
    void SendCounterTimerTimer();

    QStringList logLines() const;
    qint64 NextSendTime() const { return m_leftMs; } // milliseconds left

    QListWidget *SendTimeListBox() const { return m_list; }
    QLabel *SendImage() const { return m_image; }
    QLabel *ErrorLabel() const { return m_error; }
    QLabel *SendTimeLabel() const { return m_timeLabel; }
    QProgressBar *SendCounterProgressBar() const { return m_progress; }
    QTimer *SendCounterTimer() const { return m_timer; }

private:
    QListWidget *m_list = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_timeLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_timer = nullptr;
    qint64 m_leftMs = 0;
    std::function<bool()> m_isMainPc;
};

// Points the sender's display entries at a panel, looked up at each call (it may be made later).
void BindSendStatusPanel(SendDataThHost &host, std::function<SendStatusPanel *()> panel);

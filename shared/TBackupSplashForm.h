#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The backup progress window: the step in words and a bar that moves while the work runs and
// stands still (paused) when it has ended. One of the windows created at start-up.
class TBackupSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit TBackupSplashForm(QWidget *parent = nullptr);

    // Normal while working, paused at the end.
    void setWorking(bool working);
    bool isWorking() const { return m_working; }
    void setStep(const QString &text);
    QString step() const;

private:
    QLabel *m_step = nullptr;
    QProgressBar *m_bar = nullptr;
    bool m_working = false;
};

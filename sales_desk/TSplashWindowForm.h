#pragma once

#include <QWidget>

class QEventLoop;
class QLabel;

// The start-up splash: a borderless, always-on-top window of 430 x 320 pixels in the centre of the
// screen with one stretched picture. It releases itself once it loses activation, that is as soon
// as another window of the program becomes active.
class TSplashWindowForm : public QWidget {
    Q_OBJECT

public:
    explicit TSplashWindowForm(QWidget *parent = nullptr);

    // Shows the splash centred on the screen and returns once it is painted (a moment at most).
    void showNow();
    QLabel *Image1() const { return m_image; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormDeactivate();

    QLabel *m_image = nullptr;
    bool m_released = false;
    bool m_painted = false;
    QEventLoop *m_paintWait = nullptr; // while showNow waits for the first paint
};

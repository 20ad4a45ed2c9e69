#pragma once

#include <QPointer>
#include <QWidget>

class KestrelSettings;
class QLabel;
class QStatusBar;
class QToolButton;
class TkstlMainForm;

// The on-screen keyboard "Kestrel - 簡易キーボード": a small window that stays on top, is never the
// active window, and types letters, digits, space, back space and Enter into the control that has
// the focus in its target window (the main window). Its Tag, 1 while the clerk wants it shown, is
// the setting [Display] KB. One of the windows created at start-up; it lives until the program ends.
class TkstlKeyBoardForm : public QWidget {
    Q_OBJECT

public:
    // Without settings: the program's (KestrelSettings::instance()). Restores its placement.
    explicit TkstlKeyBoardForm(KestrelSettings *settings = nullptr, QWidget *parent = nullptr);
    // Saves its placement.
    ~TkstlKeyBoardForm() override;

    // 1 while the keyboard is meant to be shown, 0 after it was closed.
    int Tag() const;
    void setTag(int tag);

    // The window whose focused control gets the keys.
    void setTargetWindow(QWidget *window);
    // Makes the main window the target and sets its keyboard hooks to this window.
    void bindMainWindow(TkstlMainForm &mainForm);

    // Called by an entry control of the target window when it gets the focus: the "Enter" key is
    // enabled exactly when AEnabled is true; the status bar hints at date pickers and combo boxes.
    void KeyEnabled(QObject *Sender, bool AEnabled);
    // The main window's keyboard button: closes the keyboard (Tag 0), or shows it without taking
    // the focus from the target window's control (Tag 1).
    void KBSpeedButtonClick();
    // Shows the window without activating it.
    void showWithoutActivating();

    QString statusText() const;
    // The case key reads "[Aa]": letters are typed in upper case.
    bool upperCase() const;

protected:
    // Any close (the close button) means the clerk no longer wants the keyboard; hiding keeps the Tag.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class KeyKind { Digit, Letter, BackSpace, Space, Enter, CaseKey };
    void buildWindow();
    void keyClicked(KeyKind kind, QChar character);
    void SpeedButton67Click();
    void activateTarget();
    QWidget *targetControl() const;

    KestrelSettings *m_settings;
    QPointer<QWidget> m_target;
    QList<QToolButton *> m_keys;
    QToolButton *m_enterKey = nullptr;
    QToolButton *m_bsKey = nullptr;
    QToolButton *m_caseKey = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusLabel = nullptr;
};

#include "sales_desk/TkstlMainForm.h"

#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CertificateNotice.h"
#include "sales_desk/CodeTableWiring.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/UpdateWiring.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

// The first show and the work queued for the first picture, the settings window's calls, the
// watchdog and the hand-over of a second start.

void TkstlMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_firstShowDone) {
        firstShow();
        if (!m_firstShowDone)
            return;
    }
    if (m_settings->flag(SettingKey::CustomerD) && m_hooks.showCustomerDisplay)
        m_hooks.showCustomerDisplay();
    if (m_hooks.keyboardWasOn && m_hooks.keyboardWasOn() && m_hooks.keyboardButtonClick)
        m_hooks.keyboardButtonClick();
}

void TkstlMainForm::firstShow()
{
    // All windows exist by the first show: the settings window's calls can be bound now.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *settingsWindow = qobject_cast<TkstlProForm *>(window)) {
            useSettingsWindow(settingsWindow);
            break;
        }
    }
    if (QWindow *window = windowHandle()) {
        const auto followScreen = [this](QScreen *screen) {
            if (!screen)
                return;
            screenDpiChanged(screen->logicalDotsPerInch());
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TkstlMainForm::screenDpiChanged,
                Qt::UniqueConnection);
        };
        connect(window, &QWindow::screenChanged, this, followScreen);
        if (window->screen())
            connect(window->screen(), &QScreen::logicalDotsPerInchChanged, this,
                &TkstlMainForm::screenDpiChanged, Qt::UniqueConnection);
    }
    if (m_hooks.clearSaleInput)
        m_hooks.clearSaleInput();
    if (m_hooks.resetSendResultSearch)
        m_hooks.resetSendResultSearch();
    m_threads.createThreads();
    m_threadTimer->start();
    m_internetProbe.check();
    UpdateTimerTimer();
    if (UpdateInstallerStarted) {
        m_quitFlag = true;
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    m_firstShowDone = true;
    m_updateTimer->start();
    // The window's layouts were settled before this show, and the work above changed texts in
    // them: settle them again now, or the first picture is drawn with the old layout and the
    // whole window again when its layouts catch up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void TkstlMainForm::showActive()
{
    if (!isVisible() && !m_firstPaintSeen && updatesEnabled()) {
        setUpdatesEnabled(false);
        m_waitingForActivation = true;
        const auto release = [this] {
            disconnect(m_activationWait);
            if (m_waitingForActivation) {
                m_waitingForActivation = false;
                setUpdatesEnabled(true);
            }
        };
        m_activationWait
            = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this, release](QWindow *focus) {
                  if (focus && focus == windowHandle())
                      release();
              });
        QTimer::singleShot(kMostActivationWaitMs, this, release);
    }
    show();
    activateWindow();
}

void TkstlMainForm::afterFirstPaint(std::function<void()> task)
{
    if (!m_afterFirstPaintRun)
        m_afterFirstPaint.push_back(std::move(task));
    else if (!m_closing && !m_closeDone)
        task();
}

void TkstlMainForm::runAfterFirstPaint()
{
    while (!m_afterFirstPaintRun && !m_afterFirstPaint.empty()) {
        // The close lets the connections and windows go; a cancelled one runs the rest.
        if (m_closing || m_closeDone)
            return;
        const std::function<void()> task = std::move(m_afterFirstPaint.front());
        m_afterFirstPaint.erase(m_afterFirstPaint.begin());
        task();
    }
    m_afterFirstPaintRun = true;
}

void TkstlMainForm::useSettingsWindow(TkstlProForm *form)
{
    const QPointer<TkstlProForm> settings(form);
    const auto button = [settings](const char *name) {
        return [settings, name] {
            const auto &actions = TkstlProForm::hooks().buttonActions;
            const auto action = actions.find(QString::fromLatin1(name));
            if (settings && action != actions.end() && action->second)
                action->second(*settings);
        };
    };
    const auto fill = [](auto &hook, auto action) {
        if (!hook)
            hook = std::move(action);
    };
    fill(m_hooks.showSettings, [settings](const QString &pageName) {
        if (settings)
            settings->showPage(pageName);
    });
    fill(m_hooks.clientCertificateDates, [settings]() -> std::pair<QString, QDateTime> {
        if (!settings)
            return { CertificateNotice::kNoCertificateLabel, QDateTime() };
        return { settings->clientCertDateText(), settings->ClientCertDeadLineDate };
    });
    fill(m_hooks.refreshCodeTables, button("Button8"));
    fill(m_hooks.showUpdateDates, [settings] {
        if (settings)
            ShowCodeDates(*settings);
    });
    fill(m_hooks.refetchKeySet, button("Button10"));
    fill(m_hooks.silentUpdateCheck, [this, settings] {
        if (settings)
            ProgramUpdateConfirm(*settings, this, false);
    });
    fill(m_hooks.updateCheckWithDialogs, [this, settings] {
        if (settings)
            ProgramUpdateConfirm(*settings, this, true);
    });
}

void TkstlMainForm::noteFirstPaint(QObject *watched, QEvent *event)
{
    if (m_firstPaintSeen || event->type() != QEvent::Paint || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != this)
        return;
    // The picture the clerk waits for is the active window's, its field focused: the work that
    // waits for it must not hold the activation back. A window the desktop does not activate
    // gets its work a little later all the same.
    if (isActiveWindow()) {
        m_firstPaintSeen = true;
        // After this paint and the flush to the screen that follows it.
        QTimer::singleShot(0, this, &TkstlMainForm::runAfterFirstPaint);
    } else if (!m_inactivePaintSeen) {
        m_inactivePaintSeen = true;
        QTimer::singleShot(kInactiveFirstPictureWaitMs, this, [this] {
            if (!m_firstPaintSeen) {
                m_firstPaintSeen = true;
                runAfterFirstPaint();
            }
        });
    }
}

void TkstlMainForm::setWatchdogRunning(bool running)
{
    if (running)
        m_threadTimer->start();
    else
        m_threadTimer->stop();
}

bool TkstlMainForm::watchdogRunning() const
{
    return m_threadTimer->isActive();
}

void TkstlMainForm::ThreadTimerTimer()
{
    m_threads.watchdog();
}

void TkstlMainForm::HandOverMessage(int wParam)
{
    if (wParam == 1000 && !isVisible())
        show();
}

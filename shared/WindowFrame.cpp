#include "shared/WindowFrame.h"

#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void UseDialogFrame(QWidget &window, bool stayOnTop)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    window.setWindowFlags(flags);
}

WindowPlacementGuard::WindowPlacementGuard(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WindowPlacementGuard"));
}

void WindowPlacementGuard::install()
{
    if (!qApp || qApp->findChild<WindowPlacementGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new WindowPlacementGuard(qApp));
}

namespace {

// The parent's window; for the windows made without one at start, the active window, else the
// program's main window.
const QWidget *ownerOf(const QWidget &window)
{
    if (const QWidget *parent = window.parentWidget())
        return parent->window();
    for (const QWidget *candidate : { QApplication::activeWindow(), MessageDialogMainWindow() })
        if (candidate && candidate != &window && candidate->isVisible())
            return candidate;
    return nullptr;
}

// Some window managers draw minimise and maximise on a dialog whatever its hints say (openbox
// keeps both buttons by design and minimises a dialog together with the window it belongs to).
// Here they do nothing: while a modal window is open nothing stays minimised, and a dialog that
// asks for no maximise button goes back to its size.
Qt::WindowStates stateToKeep(const QWidget &window)
{
    Qt::WindowStates state = window.windowState();
    if (QApplication::activeModalWidget())
        state &= ~Qt::WindowMinimized;
    if (window.windowType() == Qt::Dialog && !(window.windowFlags() & Qt::WindowMaximizeButtonHint))
        state &= ~Qt::WindowMaximized;
    return state;
}

void keepInSight(QWidget &window)
{
    if (stateToKeep(window) == window.windowState())
        return;
    // After the state change has been handled, so that the window manager sees a new request.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (!target || stateToKeep(*target) == target->windowState())
            return;
        target->setWindowState(stateToKeep(*target));
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    });
}

} // namespace

bool WindowPlacementGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::WindowStateChange) {
        if (auto &changed = static_cast<QWidget &>(*watched); changed.isWindow())
            keepInSight(changed);
        return false;
    }
    if (event->type() != QEvent::Show)
        return false;
    auto &window = static_cast<QWidget &>(*watched);
    const Qt::WindowType type = window.windowType();
    if (!window.isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
        || type == Qt::Desktop || window.isMaximized() || window.isFullScreen())
        return false;
    const QWidget *owner = ownerOf(window);
    // A dialog made without a parent is tied to its owner for the window manager: it stays above
    // it and is minimised and restored with it, never lost on its own.
    if (type == Qt::Dialog && owner && window.windowHandle() && owner->windowHandle()
        && !window.windowHandle()->transientParent())
        window.windowHandle()->setTransientParent(owner->windowHandle());
    // A window that its own code or its stored placement put somewhere keeps that place.
    FitWindowIntoScreen(window, window.testAttribute(Qt::WA_Moved) ? nullptr : owner);
    return false;
}

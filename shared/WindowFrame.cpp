#include "shared/WindowFrame.h"

#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"

#include <QApplication>
#include <QEvent>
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

} // namespace

bool WindowPlacementGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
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

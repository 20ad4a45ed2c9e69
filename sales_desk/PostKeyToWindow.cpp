#include "sales_desk/PostKeyToWindow.h"

#include <QApplication>
#include <QKeyEvent>

bool PostKeyToWindow(
    const QPointer<QWidget> &target, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    if (!target)
        return false;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target.data(), &press);
    // The press may have closed or freed the control (Enter on a default button).
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target.data(), &release);
    }
    return true;
}

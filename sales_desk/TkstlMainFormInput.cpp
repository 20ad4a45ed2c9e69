/*
 * Turns the clerk's input across the window into actions. Events pass through one filter, which
 * may consume a key, wheel turn or hint before the widget sees it; what it leaves goes on to the
 * normal Qt handling. Page changes and bar buttons mostly call hooks in m_hooks, each tested first
 * because it may be unset, and then nothing happens.
 */
#include "sales_desk/TkstlMainForm.h"

#include "sales_desk/KeyNavigation.h"
#include "transmission/SendResultPage.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

// What the clerk's keys, wheel, hints, page tabs and bar buttons do across the window.

bool TkstlMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Comes before the branches, since several of them return early and would hide events from it.
    noteFirstPaint(watched, event);
    if (watched == m_updatePageScroller && event->type() == QEvent::Resize) {
        UpdatePanelSetSize();
    } else if (event->type() == QEvent::ToolTip) {
        // Hints stay ten seconds, in every window of the program.
        auto *widget = qobject_cast<QWidget *>(watched);
        // A widget without a hint text falls through, so it can still answer the event itself.
        if (widget && !widget->toolTip().isEmpty()) {
            QToolTip::showText(
                static_cast<QHelpEvent *>(event)->globalPos(), widget->toolTip(), widget, QRect(), 10000);
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Qt offers an ignored key to the parent widgets too; the focus test keeps them from
        // handling it again.
        if (widget && widget->window() == this && widget->hasFocus()
            && handleChildKey(widget, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (event->type() == QEvent::Wheel && watched->objectName() == QLatin1String("goodsScrollBar")) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (m_hooks.scrollGoodsLines && wheel->angleDelta().y() != 0) {
            // Only the direction counts: a delta of 120 or 240 both give 20, and -120 gives -20.
            m_hooks.scrollGoodsLines(wheel->angleDelta().y() > 0 ? 20 : -20);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TkstlMainForm::handleChildKey(QWidget *focused, QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier, so that one is let through; Ctrl+Enter stays
    // with the widget.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    KeyNavigation::Key key = KeyNavigation::Key::Other;
    if (event->key() == Qt::Key_Tab)
        key = KeyNavigation::Key::Tab;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = KeyNavigation::Key::Enter;
    if (key == KeyNavigation::Key::Other)
        return false;
    const QString target = KeyNavigation::target(key, focused->objectName(), [this](const QString &name) {
        QWidget *control = findChild<QWidget *>(name);
        return control && control->isEnabled();
    });
    // Only a combo box is handled here; with another target, or none, the key keeps its usual
    // effect.
    auto *combo = target.isEmpty() ? nullptr : findChild<QComboBox *>(target);
    if (!combo)
        return false;
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
    // Consuming the key stops Tab from moving the focus on past the opened list.
    return true;
}

void TkstlMainForm::PageControl1Change(int index)
{
    // A hint of the page just left could otherwise stay up for its ten seconds.
    QToolTip::hideText();
    if (index == 3)
        TabSheet3Show();
    if (index == 5)
        m_sendResultPage->TabSheet5Show();
    if (m_hooks.turnCustomerDisplayPage)
        m_hooks.turnCustomerDisplayPage(index == 2 ? 1 : 0);
    if (index == 2) {
        if (m_hooks.closeKeyboard)
            m_hooks.closeKeyboard();
    } else if (m_hooks.keyboardWasOn && m_hooks.keyboardWasOn() && m_hooks.showKeyboard) {
        m_hooks.showKeyboard();
    }
}

void TkstlMainForm::PageControlPopupMenuPopup(const QPoint &globalPos)
{
    auto *pages = findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    if (!pages)
        return;
    // tabAt gives -1 when the point is beside the tabs.
    m_clickPageIndex = pages->tabBar()->tabAt(pages->tabBar()->mapFromGlobal(globalPos));
    // The last remaining page cannot be removed.
    if (QAction *remove = findChild<QAction *>(QStringLiteral("N1")))
        remove->setEnabled(pages->count() != 1);
}

void TkstlMainForm::SpeedButton1Click()
{
    if (m_hooks.showSettings)
        m_hooks.showSettings(QString());
}

void TkstlMainForm::KBSpeedButtonClick()
{
    if (m_hooks.keyboardButtonClick)
        m_hooks.keyboardButtonClick();
}

void TkstlMainForm::Button_OCRClick()
{
    if (m_hooks.showCameraWindow)
        m_hooks.showCameraWindow();
}

void TkstlMainForm::setScanSpeedButtonEnabled(bool enabled)
{
    // Needs the button to be built already, as the pointer starts out null.
    m_scanSpeedButton->setEnabled(enabled);
}

void TkstlMainForm::LinkLabel1LinkClick(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link));
}

void TkstlMainForm::LinkLabel4LinkClick(const QString &link)
{
    QDesktopServices::openUrl(QUrl(link));
}

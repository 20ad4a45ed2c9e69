/*
 * Sets up the notification area's icon and menu, and brings the window back from there. The icon
 * shows only while the Tray setting is on and m_trayAvailable agrees, and hidesToTray also asks
 * that it is really visible. buildTray has to come first, as the other icon methods use m_tray
 * unchecked.
 */
#include "sales_desk/TkstlMainForm.h"

#include "core/KestrelSettings.h"
#include "shared/AppIcons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

// The notification area's icon and menu, and the window hidden to it.

void TkstlMainForm::buildTray()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    QAction *show = m_trayMenu->addAction(QStringLiteral("表示"));
    show->setObjectName(QStringLiteral("N14"));
    connect(show, &QAction::triggered, this, &TkstlMainForm::TrayIcon1DblClick);
    m_trayMenu->addSeparator();
    QAction *quit = m_trayMenu->addAction(QStringLiteral("終了"));
    quit->setObjectName(QStringLiteral("N13_Close"));
    connect(quit, &QAction::triggered, this, &TkstlMainForm::N13_CloseClick);

    m_tray = new QSystemTrayIcon(KestrelIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setToolTip(QStringLiteral("Kestrel"));
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1DblClick();
    });
    updateTrayVisibility();
}

// Index 1 shows the sending icon; every other value shows the normal one.
void TkstlMainForm::setTrayIconIndex(int index)
{
    m_tray->setIcon(index == 1 ? KestrelSendingIcon() : KestrelIcon());
}

void TkstlMainForm::setTrayAvailable(std::function<bool()> available)
{
    m_trayAvailable = std::move(available);
    updateTrayVisibility();
}

void TkstlMainForm::updateTrayVisibility()
{
    // m_trayAvailable must hold a callable before buildTray runs, since calling an empty
    // std::function throws.
    m_tray->setVisible(m_settings->flag(SettingKey::Tray) && m_trayAvailable());
}

bool TkstlMainForm::hidesToTray() const
{
    // Without a notification area a hidden window could never be reached again.
    return m_settings->flag(SettingKey::Tray) && m_trayAvailable() && m_tray->isVisible();
}

void TkstlMainForm::TrayIcon1DblClick()
{
    if (isHidden()) {
        show();
        // Puts the window back at the position kept in m_beforeMinPos.
        move(m_beforeMinPos);
    } else if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

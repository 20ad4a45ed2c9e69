#pragma once

#include <QMainWindow>
#include <functional>

class QToolButton;

// Pantrix's main window. The goods entry fields and the goods list fill GoodsEntryArea.
class TPtrxMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TPtrxMainForm(QWidget *parent = nullptr);

    // The gear button opens the settings window through this (bound by the window table).
    void setOpenSettings(std::function<void()> open) { m_openSettings = std::move(open); }

    QWidget *GoodsEntryArea() const { return m_entryArea; }

    // Run by the settings window's connect: brings the goods table up to date, then the list.
    void UpdateDB_Unit();
    void RefreshButtonClick();
    // The probe the list windows run before they query.
    void DBCheckConnect_Reconnect();

    // A second start asked for this window: restored when minimised and brought to the front.
    void BringForward();

private:
    QWidget *m_entryArea = nullptr;
    QToolButton *m_gearButton = nullptr;
    std::function<void()> m_openSettings;
};

#include "goods_editor/TPtrxMainForm.h"

#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 774;
constexpr int kMinimumHeight = 661;

} // namespace

TPtrxMainForm::TPtrxMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TPtrxMainForm"));
    setWindowTitle(QStringLiteral("Pantrix for Kestrel"));
    setWindowIcon(PantrixIcon());
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    top->addStretch();
    m_gearButton = new QToolButton(central);
    m_gearButton->setObjectName(QStringLiteral("SpeedButton1"));
    m_gearButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_gearButton->setIconSize(QSize(24, 24));
    m_gearButton->setToolTip(QStringLiteral("設定"));
    top->addWidget(m_gearButton);
    layout->addLayout(top);
    m_entryArea = new QWidget(central);
    m_entryArea->setObjectName(QStringLiteral("GoodsEntryArea"));
    layout->addWidget(m_entryArea, 1);
    setCentralWidget(central);

    connect(m_gearButton, &QToolButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings();
    });
}

void TPtrxMainForm::UpdateDB_Unit()
{
    // A failure leaves the table as it was; the entry window reports it when it saves.
    try {
        QString error;
        if (GoodsDatabase(PantrixDatabase::kGoods).updateDbUnit(&error)
            == GoodsDatabase::SchemaUpdate::Failed)
            qWarning("goods table not brought up to date: %s", qPrintable(error));
    } catch (const AppError &error) {
        qWarning("goods table not brought up to date: %s", qPrintable(error.message()));
    }
}

void TPtrxMainForm::RefreshButtonClick()
{
    // The goods list joins the entry area with the entry window; until then there is nothing to show.
}

void TPtrxMainForm::DBCheckConnect_Reconnect()
{
    PantrixDatabase::checkConnectReconnect();
}

void TPtrxMainForm::BringForward()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

#include "shared/ListWindow.h"

#include "shared/AppError.h"
#include "shared/LayoutSettings.h"
#include "shared/TplDBGrid.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

ListWindow::ListWindow(const QString &className, const QString &caption, const QString &placementName,
    Qt::WindowFlags flags, QWidget *parent)
    : QDialog(parent, flags)
    , m_placementName(placementName)
{
    setObjectName(className);
    setWindowTitle(caption);
    setModal(true);
}

ListWindow::~ListWindow()
{
    try {
        SaveFormPlacement(*this, m_placementName, 0);
    } catch (const AppError &) {
        // The layout file is a convenience; a window that cannot save it still closes.
    }
}

void ListWindow::loadPlacement()
{
    LoadFormPlacement(*this, m_placementName, false);
}

TplDBGrid *ListWindow::makeGrid()
{
    auto *grid = new TplDBGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->SetHideScrollBars(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->installEventFilter(this);
    return grid;
}

QPushButton *ListWindow::addChooseButton(QBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *button = new QPushButton(QStringLiteral("選択"), this);
    button->setObjectName(QStringLiteral("Button1"));
    button->setDefault(true);
    button->setMinimumWidth(100);
    row->addWidget(button);
    layout->addLayout(row);
    return button;
}

void ListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

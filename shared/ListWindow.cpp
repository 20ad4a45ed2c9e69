#include "shared/ListWindow.h"

#include "shared/AppError.h"
#include "shared/LayoutSettings.h"
#include "shared/TplDBGrid.h"
#include "shared/WindowFrame.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

ListWindow::ListWindow(
    const QString &className, const QString &caption, const QString &placementName, QWidget *parent)
    : QDialog(parent)
    , m_placementName(placementName)
{
    UseDialogFrame(*this);
    setObjectName(className);
    setWindowTitle(caption);
    setModal(true);
}

ListWindow::~ListWindow()
{
    try {
        // A window never shown nor placed has no place of its own yet: saving its default would
        // put the next start's window at the corner of the screen.
        if (m_shown || testAttribute(Qt::WA_Moved))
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

void ListWindow::showEvent(QShowEvent *event)
{
    m_shown = true;
    QDialog::showEvent(event);
}

void ListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

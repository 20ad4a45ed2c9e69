/*
 * Builds a list window from a Setup and fills its grid from a statement that the derived class
 * supplies. Typing goes through a zero timer to searchWhenIdle, title clicks go through
 * ColumnSort, and both end in RunSearch, which reads the rows and then marks the sorted title. A
 * choice passes the current row to takeChoice before the window is accepted; Esc rejects it. The
 * constructor does not call RunSearch, so the first search has to be started from elsewhere.
 */
#include "shared/SearchListWindow.h"

#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/TplDBGrid.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Freezes the window's drawing for as long as it lives, also when the work raises.
class UpdatesFrozen {
public:
    explicit UpdatesFrozen(QWidget *window)
        : m_window(window)
        , m_was(window->updatesEnabled())
    {
        // The earlier state is saved above and put back at the end, so a freeze inside another one
        // does not switch drawing on too early.
        m_window->setUpdatesEnabled(false);
    }
    ~UpdatesFrozen() { m_window->setUpdatesEnabled(m_was); }
    UpdatesFrozen(const UpdatesFrozen &) = delete;
    UpdatesFrozen &operator=(const UpdatesFrozen &) = delete;

private:
    QWidget *m_window;
    bool m_was;
};

const QKeyEvent *keyPress(QEvent *event)
{
    // Null for anything but a key press, so callers test the pointer before they read the key.
    return event->type() == QEvent::KeyPress ? static_cast<const QKeyEvent *>(event) : nullptr;
}

} // namespace

SearchListWindow::SearchListWindow(const Setup &setup, QWidget *parent)
    : ListWindow(setup.className, setup.caption, setup.placementName, parent)
    , m_connectionName(setup.connectionName)
    , m_escInSearchField(setup.escInSearchField)
    , m_escInGrid(setup.escInGrid)
    , m_escInWindow(setup.escInWindow)
    , m_arrowsToGrid(setup.arrowsToGrid)
{
    auto *layout = new QVBoxLayout(this);
    if (setup.hasSearchField) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("検索"), this);
        label->setObjectName(QStringLiteral("Label1"));
        m_edit1 = new QLineEdit(this);
        m_edit1->setObjectName(QStringLiteral("Edit1"));
        m_edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
        label->setBuddy(m_edit1);
        row->addWidget(label);
        row->addWidget(m_edit1, 1);
        layout->addLayout(row);
        m_edit1->installEventFilter(this);
        // One search for the text present when the program is next idle, however fast the typing.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        // A zero interval fires once the waiting events are handled, and each further change
        // restarts the timer, so several quick keystrokes lead to one timeout.
        m_idle->setInterval(0);
        connect(m_idle, &QTimer::timeout, this, &SearchListWindow::searchWhenIdle);
        connect(m_edit1, &QLineEdit::textChanged, m_idle, qOverload<>(&QTimer::start));
    }

    m_grid = makeGrid();
    m_grid->SetHideScrollBars(setup.hideScrollBars);
    m_grid->setThumbTracking(setup.thumbTracking);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The order of the rows comes from the statement; the grid must not sort them again by their
    // text.
    m_grid->setSortingEnabled(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsClickable(setup.titleClicks);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setStretchLastSection(setup.stretchLastColumn);
    m_model = new QStandardItemModel(0, setup.columnCount, this);
    // The model goes in before columns are hidden or sized, because the header has no sections to
    // change until it knows the model's columns.
    m_grid->setModel(m_model);
    for (int column : setup.hiddenColumns)
        m_grid->setColumnHidden(column, true);
    for (int c = 0; c < setup.columnWidths.size(); ++c)
        m_grid->setColumnWidth(c, setup.columnWidths.at(c));
    layout->addWidget(m_grid, 1);
    if (setup.titleClicks)
        connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &SearchListWindow::DBGrid1TitleClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &SearchListWindow::Button1Click);

    m_belowGrid = new QVBoxLayout;
    layout->addLayout(m_belowGrid);

    m_button1 = addChooseButton(layout);
    connect(m_button1, &QPushButton::clicked, this, &SearchListWindow::Button1Click);

    if (setup.fixedSize) {
        // A fixed size, but never taller or wider than the screen with a title bar and border.
        QSize size = setup.size;
        // On a screen with 1024 x 768 available, a setup size of 1100 x 700 becomes 1012 x 700:
        // the width is cut to 1024 - 12, and the height is already below 768 - 42 = 726.
        if (const QScreen *shown = screen())
            size = size.boundedTo(shown->availableGeometry().size() - QSize(12, 42));
        setFixedSize(size);
    } else {
        resize(setup.size);
    }
    loadPlacement();
}

QSqlDatabase SearchListWindow::listConnection() const
{
    // The false keeps Qt from opening a closed connection here; the caller gets it in whatever
    // state it is.
    return QSqlDatabase::database(m_connectionName, false);
}

void SearchListWindow::showRows(const PickerStatement &statement)
{
    // Reading comes before the old rows are removed, so when it raises, the grid still shows the
    // previous list.
    const QList<QStringList> rows = ReadPickerRows(listConnection(), statement);
    m_model->removeRows(0, m_model->rowCount());
    const int columns = m_model->columnCount();
    for (const QStringList &values : rows) {
        QList<QStandardItem *> row;
        for (int c = 0; c < columns; ++c) {
            // Each row gets exactly the model's column count: with four columns, a row of three
            // values gets an empty fourth cell, and a fifth value would be dropped.
            auto *item = new QStandardItem(c < values.size() ? values.at(c) : QString());
            item->setEditable(false);
            row << item;
        }
        m_model->appendRow(row);
    }
    // A hidden cell is no use as the current one, so column 1 is taken when column 0 is hidden.
    // This expects column 1 to be visible then.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, m_grid->isColumnHidden(0) ? 1 : 0));
}

void SearchListWindow::setTitles(const QStringList &titles)
{
    m_model->setHorizontalHeaderLabels(titles);
}

// The titles are first set for a default sort and get the mark of ColumnSort only after the rows
// are in. If reading raises, the old rows stay under titles for the default sort. The text comes
// straight from the box, or is empty without one; SearchText is neither read nor set here.
void SearchListWindow::RunSearch()
{
    UpdatesFrozen frozen(this);
    const PickerStatement statement = searchStatement(m_edit1 ? m_edit1->text() : QString());
    setTitles(titles(TColumnSort {}));
    showRows(statement);
    setTitles(titles(ColumnSort));
}

void SearchListWindow::runSearchShowingErrors()
{
    try {
        RunSearch();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

void SearchListWindow::searchWhenIdle()
{
    // Typing a letter and deleting it before the timer fires leaves the text equal to SearchText,
    // so nothing is searched. A hidden window returns before SearchText changes, so the text does
    // not count as searched.
    if (!isVisible() || !m_edit1 || m_edit1->text() == SearchText)
        return;
    // Set before the search, so a search that fails is not repeated for the same text at the next
    // timeout.
    SearchText = m_edit1->text();
    runSearchShowingErrors();
}

QStringList SearchListWindow::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return {};
    QStringList row;
    // Values come from the model, hidden columns included, so a position in the list is the column
    // number of the statement, whatever the grid shows.
    for (int c = 0; c < m_model->columnCount(); ++c)
        row << m_model->index(current.row(), c).data().toString();
    return row;
}

void SearchListWindow::Button1Click()
{
    const QStringList row = currentRow();
    // An empty list (a fresh install without codes, a search that found nothing) offers nothing
    // to choose: the window closes with empty results, as by Esc.
    if (row.isEmpty()) {
        reject();
        return;
    }
    // The result fields are filled before accept(), so they are ready when the caller learns that
    // the window was accepted.
    takeChoice(row);
    accept();
}

void SearchListWindow::DBGrid1TitleClick(int column)
{
    // The header reports the logical column, which counts hidden ones: with column 0 hidden, a
    // click on the first visible title gives 1.
    ColumnSort.titleClick(column);
    runSearchShowingErrors();
}

// Handles keys before the watched widget sees them; returning true keeps the key from it. The
// search box is watched before the model is made, hence the test for a null m_model, which counts
// as an empty list.
bool SearchListWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QKeyEvent *key = keyPress(event);
    // Esc closes where the window says, and anywhere while the list is empty, so that the clerk is
    // never held in a window with nothing to choose.
    const bool empty = key && key->key() == Qt::Key_Escape && (!m_model || m_model->rowCount() == 0);
    if (key && key->key() == Qt::Key_Escape
        && ((watched == m_grid && (m_escInGrid || empty))
            || (watched == m_edit1 && m_edit1 && (m_escInSearchField || empty)))) {
        reject();
        return true;
    }
    if (key && watched == m_edit1 && m_edit1 && m_arrowsToGrid
        && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        // The grid gets a key press of its own with the same key and modifiers, while the focus
        // stays in the search box and typing can go on.
        QKeyEvent passed(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(m_grid, &passed);
        return true;
    }
    return ListWindow::eventFilter(watched, event);
}

void SearchListWindow::keyPressEvent(QKeyEvent *event)
{
    // Reached by keys that the focused child left unhandled. Without m_escInWindow, Esc is left to
    // the base class.
    if (event->key() == Qt::Key_Escape && m_escInWindow) {
        reject();
        return;
    }
    ListWindow::keyPressEvent(event);
}

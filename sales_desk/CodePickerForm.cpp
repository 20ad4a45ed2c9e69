/*
 * Runs the life of a code picker: at each showing it opens the default list, empties the results
 * and the search field, lets the picker prepare itself and then searches. The query object
 * supplies statements and titles, while the base window holds the grid and the current sort.
 * Pickers add their own behaviour through the virtual methods.
 */
#include "sales_desk/CodePickerForm.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "shared/AppError.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QShowEvent>

SearchListWindow::Setup CodePickerForm::baseSetup(const Setup &setup, const CodePickerQuery &query)
{
    SearchListWindow::Setup base;
    base.className = setup.className;
    base.caption = setup.caption;
    base.placementName = setup.placementName;
    base.connectionName = KestrelDatabase::kLocal1;
    base.columnCount = int(query.columns().size());
    base.hiddenColumns = query.hiddenColumns();
    base.size = setup.size;
    base.fixedSize = setup.fixedSize;
    base.columnWidths = setup.columnWidths;
    base.hasSearchField = setup.hasSearchField;
    base.escInSearchField = setup.escInSearchField;
    base.escInGrid = setup.escInGrid;
    base.titleClicks = setup.titleClicks;
    return base;
}

// The base is built before m_query exists, so its setup comes from a temporary query for the same
// table.
CodePickerForm::CodePickerForm(const Setup &setup, QWidget *parent)
    : SearchListWindow(baseSetup(setup, CodePickerQuery(setup.table)), parent)
    , m_query(setup.table)
{
    setTitles(m_query.titles(ColumnSort));
    // Without an event dispatcher in this thread, as before the application object exists, idle()
    // is never called.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CodePickerForm::aboutToBlock);
}

QSqlDatabase CodePickerForm::connection()
{
    return QSqlDatabase::database(KestrelDatabase::kLocal1, false);
}

PickerStatement CodePickerForm::searchStatement(const QString &text) const
{
    PickerSearch search;
    search.text = text;
    search.sort = ColumnSort;
    addFilters(search);
    return m_query.search(search);
}

QStringList CodePickerForm::titles(const TColumnSort &sort) const
{
    return m_query.titles(sort);
}

void CodePickerForm::OpenList()
{
    ConnectionProbe::reconnectIfDead(connection());
    try {
        showRows(m_query.defaultList());
        setTitles(m_query.titles(TColumnSort {}));
    } catch (const AppError &) {
        // The default list is a courtesy: the search right after it tells a real failure.
    }
    // Set even when the default list failed, so the next search does not keep the sort of the last
    // showing.
    ColumnSort = m_query.defaultSort();
}

void CodePickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event from the window system, such as after minimizing, must not throw away the
    // user's text and list.
    if (event->spontaneous())
        return;
    OpenList();
    clearResults();
    if (searchField())
        searchField()->clear();
    // Comes after the field is cleared, so a text the picker puts there is kept.
    prepareShowing();
    runSearchShowingErrors();
    if (searchField()) {
        SearchText = searchField()->text();
        searchField()->setFocus();
    }
}

void CodePickerForm::aboutToBlock()
{
    // This runs each time the event loop is about to wait, so idle() must be short.
    if (isVisible())
        idle();
}

/*
 * Fills a modal list window from one code table and hands the picked row to a subclass. Rows are
 * read at each showing, and for a picker with a search box also in the constructor.
 * searchStatement and titles answer the base window, with ColumnSort as the order of a search. A
 * picked row passes through takeChoice, where m_query cuts it to a code and name, and ends in
 * setResults.
 */
#include "goods_editor/GoodsPickerForm.h"

#include "core/ConnectionProbe.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/TplDBGrid.h"

#include <QLineEdit>
#include <QShowEvent>

// Static, and given its query as an argument, because it runs before m_query exists: the base
// class is constructed ahead of the members.
SearchListWindow::Setup GoodsPickerForm::baseSetup(const Setup &setup, const GoodsPickerQuery &query)
{
    SearchListWindow::Setup base;
    base.className = setup.className;
    base.caption = setup.caption;
    base.placementName = setup.placementName;
    // The liquor codes live in Kestrel's local database; that is the connection probed and read.
    base.connectionName
        = setup.picker == GoodsPicker::LqCode ? PantrixDatabase::kLocal : PantrixDatabase::kGoods;
    base.columnCount = query.columnCount();
    base.hiddenColumns = query.hiddenColumns();
    base.size = setup.size;
    base.columnWidths = query.columnWidths();
    base.hasSearchField = query.searches();
    base.escInSearchField = true;
    base.escInGrid = true;
    base.escInWindow = true;
    base.arrowsToGrid = true;
    base.titleClicks = query.searches();
    base.hideScrollBars = false;
    base.stretchLastColumn = false;
    base.thumbTracking = false;
    return base;
}

GoodsPickerForm::GoodsPickerForm(const Setup &setup, QWidget *parent)
    : SearchListWindow(baseSetup(setup, GoodsPickerQuery(setup.picker)), parent)
    , m_query(setup.picker)
    , m_rules(PantrixDatabase::kGoods, PantrixDatabase::kLocal)
{
    setTitles(m_query.titles(TColumnSort {}));
    // A picker without a search box has no field to clear; its rows are first read by showEvent.
    if (!m_query.searches()) {
        probe();
        return;
    }
    SearchText.clear();
    searchField()->clear();
    OpenList();
}

void GoodsPickerForm::probe()
{
    ConnectionProbe::reconnectIfDead(listConnection());
}

void GoodsPickerForm::OpenList()
{
    probe();
    try {
        showRows(m_query.openingList());
    } catch (const AppError &) {
        // A closed connection leaves the list empty or as it was; the next showing tells.
    }
    // Set after the catch, so a failed read still leaves the sort state that the next search uses.
    ColumnSort = m_query.openingSort();
}

void GoodsPickerForm::showList(const PickerStatement &statement)
{
    try {
        showRows(statement);
        // Reached only when the rows were read, so a failure leaves the titles as they were.
        setTitles(m_query.titles(TColumnSort {}));
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

PickerStatement GoodsPickerForm::searchStatement(const QString &text) const
{
    return m_query.search(text, ColumnSort);
}

QStringList GoodsPickerForm::titles(const TColumnSort &sort) const
{
    return m_query.titles(sort);
}

void GoodsPickerForm::takeChoice(const QStringList &row)
{
    setResults(m_query.choice(row));
}

void GoodsPickerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window; they must not wipe the results or reread the list.
    if (event->spontaneous())
        return;
    probe();
    setResults({});
    if (m_query.picker() == GoodsPicker::Supplier) {
        searchField()->clear();
        // With the box empty this lists the suppliers in the order of ColumnSort, which is kept
        // between showings.
        runSearchShowingErrors();
        SearchText = searchField()->text();
        searchField()->setFocus();
        return;
    }
    if (m_query.picker() == GoodsPicker::LqCode && !searchField()->text().isEmpty()) {
        // The box keeps the text of the last showing; the list shows its rows, not every code.
        SearchText = searchField()->text();
        runSearchShowingErrors();
    } else {
        showList(m_query.showingList());
    }
    plDBGrid1()->setFocus();
}

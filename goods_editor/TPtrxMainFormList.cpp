// The goods list of the main window: opened on the list's connection, its layout, the search as the
// box changes, the sort by a title, and the answers of the list's fetcher.
#include "goods_editor/TPtrxMainForm.h"

#include "goods_editor/GoodsListModel.h"
#include "goods_editor/GoodsListQuery.h"
#include "goods_editor/PantrixDatabase.h"
#include "shared/AppError.h"
#include "shared/LayoutSettings.h"
#include "shared/TplDBGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <utility>

namespace {
// The list's column layout, under its name in the layout file.
const QString kListLayoutName = QStringLiteral("Grid1");
} // namespace

void TPtrxMainForm::readListLookups()
{
    try {
        GoodsListModel::Lookups lookups;
        {
            GoodsDatabase listDatabase(PantrixDatabase::kGoodsList);
            for (const TaxClass &tax : listDatabase.taxClasses())
                lookups.taxNames.insert(QString::number(tax.code), tax.name);
        }
        if (m_rules.local().answersProbe()) {
            for (const CodeAndName &row : m_rules.local().goodsTypes())
                lookups.goodsTypeNames.insert(row.code, row.name);
            for (const CodeAndName &row : m_rules.local().lqIndividuals())
                lookups.lqIndividualNames.insert(row.code, row.name);
        }
        m_list->setLookups(std::move(lookups));
    } catch (const AppError &error) {
        qWarning("goods list's names not read: %s", qPrintable(error.message()));
    }
}

// Rows enough to fill the grid, and some.
int TPtrxMainForm::rowsShown() const
{
    return m_grid->viewport()->height() / std::max(1, m_grid->verticalHeader()->defaultSectionSize()) + 2;
}

void TPtrxMainForm::OpenGoodsList()
{
    DBCheckConnect_Reconnect();
    readListLookups();
    m_list->renewSearchCopy();
    m_placement.generation = 0;
    const int firstRows = std::max(GoodsListModel::kBatchRows, rowsShown());
    // A sort kept from the last session opens the list in that order, its title marked.
    if (const std::optional<TColumnSort> restored = std::exchange(m_restoredSort, std::nullopt)) {
        if (const auto statement = GoodsListQuery::search(m_search->text(), *restored)) {
            ColumnSort = *restored;
            m_quietGeneration = m_list->open(*statement, GoodsListQuery::searchTitles(ColumnSort), firstRows);
            return;
        }
    }
    m_quietGeneration = m_list->open(GoodsListQuery::allRows(), GoodsListQuery::openingTitles(), firstRows);
    ColumnSort.Index = GoodsListModel::JanColumn;
    ColumnSort.SortDesc = false;
}

void TPtrxMainForm::LoadListLayout()
{
    int index = 0;
    bool desc = false;
    try {
        LoadGridLayout(kListLayoutName, *m_grid, index, desc);
    } catch (const AppError &error) {
        qWarning("goods list's layout not read: %s", qPrintable(error.message()));
        return;
    }
    for (int column = 0; column < GoodsListModel::ColumnCount; ++column)
        m_grid->setColumnHidden(column, !GoodsListModel::isShown(column));
    ColumnSort.Index = index;
    ColumnSort.SortDesc = desc;
    // The opening order itself needs no search.
    if (GoodsListQuery::isSortable(index) && !(index == GoodsListModel::JanColumn && !desc))
        m_restoredSort = ColumnSort;
    else
        m_restoredSort.reset();
}

void TPtrxMainForm::SaveListLayout() const
{
    SaveGridLayout(kListLayoutName, *m_grid, ColumnSort.Index, ColumnSort.SortDesc);
}

void TPtrxMainForm::CloseGoodsList()
{
    if (m_list)
        m_list->clear();
}

void TPtrxMainForm::searchTextChanged()
{
    // A search for a text the box no longer holds is dropped; its rows would only be replaced.
    if (m_list->loading() && m_list->statement().text != m_search->text()) {
        m_list->supersede();
        m_searchDropped = true;
    }
    m_idleTimer->start();
}

void TPtrxMainForm::ApplicationEvents1Idle()
{
    const QString text = m_search->text();
    if (text == SearchText && !m_searchDropped)
        return;
    m_searchDropped = false;
    SearchText = text;
    RunGoodsSearch();
}

void TPtrxMainForm::RunGoodsSearch()
{
    const std::optional<GoodsListStatement> statement = GoodsListQuery::search(m_search->text(), ColumnSort);
    if (statement) {
        m_placement.generation = 0;
        m_list->openSearch(*statement, GoodsListQuery::searchTitles(ColumnSort), rowsShown());
    } else {
        m_list->setTitles(GoodsListQuery::searchTitles(ColumnSort));
    }
    m_grid->SetHideScrollBars(false);
}

void TPtrxMainForm::DBGrid1TitleClick(int column)
{
    // Any other column would be stored and stop every search until a sortable title is clicked.
    if (!GoodsListQuery::isSortable(column))
        return;
    ColumnSort.titleClick(column);
    RunGoodsSearch();
}

void TPtrxMainForm::RefreshButtonClick()
{
    // After an import and each connect, and when the clerk asks.
    m_list->renewSearchCopy();
    reopenList();
}

void TPtrxMainForm::reopenList()
{
    const QModelIndex current = m_grid->currentIndex();
    m_placement.row = current.isValid() ? current.row() : -1;
    const int top = m_grid->rowAt(0);
    m_placement.top = top >= 0 ? top : 0;
    readListLookups();
    m_placement.generation
        = m_list->reopen(std::max(GoodsListModel::kBatchRows, m_placement.row + rowsShown() + 1));
}

void TPtrxMainForm::goodsListOpened(quint64 generation)
{
    const int rows = m_list->rowCount();
    const bool refreshed = generation == m_placement.generation && m_placement.row >= 0;
    m_placement.generation = 0;
    if (rows == 0)
        return;
    const int column = m_placement.column;
    const int row = refreshed ? std::min(m_placement.row, rows - 1) : 0;
    const int top = refreshed ? std::clamp(m_placement.top, 0, row) : 0;
    m_grid->setCurrentIndex(m_list->index(row, column));
    // The row that was current sits where it sat: as many rows above it on screen as before.
    m_grid->scrollTo(m_list->index(top, column), QAbstractItemView::PositionAtTop);
}

void TPtrxMainForm::goodsListFailed(quint64 generation, const QString &message)
{
    if (generation == m_quietGeneration)
        qWarning("goods list not opened: %s", qPrintable(message));
    else
        showError(message);
}

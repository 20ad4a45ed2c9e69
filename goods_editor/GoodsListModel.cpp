/*
 * Keeps the goods list's rows in memory and replaces or extends them as batches arrive, taking a
 * batch only when its generation is the one awaited (m_pending) or the one shown (m_shown), 0
 * meaning none. A search goes one of two ways: rows of keys found in the search copy stand in
 * until one pass over the table ends, or the rows are read in the index's order, which a timer
 * turns into such a pass when too few have come. The rows hold raw values, and names, grouped
 * numbers and dates are made from them when the view asks.
 */
#include "goods_editor/GoodsListModel.h"

#include "goods_editor/GoodsListFetcher.h"
#include "goods_editor/GoodsSearchCopy.h"
#include "goods_editor/GoodsSearchCopyKeeper.h"
#include "shared/SqlHelpers.h"
#include "shared/TNumberEdit.h"

#include <QDateTime>

namespace {

// Positions follow the statement's column list: 7 and 8 are PRICE1 and PRICE2, 15 to 17 the liquor
// tax rate, capacity and price. A column moved there must be moved here too.
bool isGroupedNumber(int column)
{
    return column == 7 || column == 8 || (column >= 15 && column <= 17);
}

} // namespace

GoodsListModel::GoodsListModel(const QString &connection, QObject *parent)
    : QAbstractTableModel(parent)
    , m_fetcher(new GoodsListFetcher(connection, this))
    , m_titles(GoodsListQuery::openingTitles())
    , m_copies(new GoodsSearchCopyKeeper(connection, this))
    , m_keyFetcher(new GoodsListFetcher(connection, this))
{
    connect(m_fetcher, &GoodsListFetcher::batchReady, this, &GoodsListModel::batchReady);
    connect(m_keyFetcher, &GoodsListFetcher::batchReady, this, &GoodsListModel::keyBatchReady);
    // The keys' connection is attached, and the table's layout read into it, once a copy stands,
    // not by the first search that needs them (its rows are not taken).
    connect(m_copies, &GoodsSearchCopyKeeper::renewed, this, [this] {
        // Starting now would supersede the key rows a search is waiting for, and by then the
        // connection is in use anyway.
        if (m_keyPending != 0)
            return;
        TColumnSort byJan;
        byJan.Index = JanColumn;
        // The generation returned is not kept in m_keyPending, which is how keyBatchReady comes to
        // ignore this batch. The search can be dereferenced because the JAN column is sortable.
        m_keyFetcher->start(GoodsListQuery::byKeys(*GoodsListQuery::search(QString(), byJan), { 0 }), 1);
    });
    m_slowSearch = new QTimer(this);
    m_slowSearch->setSingleShot(true);
    connect(m_slowSearch, &QTimer::timeout, this, [this] { scanIfSlow(m_searchGeneration); });
}

GoodsListModel::~GoodsListModel() = default;

void GoodsListModel::setLookups(Lookups lookups)
{
    // The rows keep the codes themselves, so new names need only a repaint, not another read.
    m_lookups = std::move(lookups);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1), { Qt::DisplayRole });
}

void GoodsListModel::setTitles(const QStringList &titles)
{
    m_titles = titles;
    // Kept for the statement as well, so that a first batch still awaited, or a reopen, does not
    // bring the former titles back.
    m_statementTitles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

quint64 GoodsListModel::open(const GoodsListStatement &statement, const QStringList &titles, int firstRows)
{
    dropKeyRows();
    // A slow-search timer still running from an earlier search finds 0 here and does nothing.
    m_searchGeneration = 0;
    m_statement = statement;
    m_statementTitles = titles;
    m_fetching = false;
    m_firstRows = std::max(firstRows, 1);
    m_pending = m_fetcher->start(statement, m_firstRows);
    return m_pending;
}

quint64 GoodsListModel::openSearch(
    const GoodsListStatement &statement, const QStringList &titles, int firstRows)
{
    m_statement = statement;
    m_statementTitles = titles;
    m_fetching = false;
    m_firstRows = std::max(firstRows, 1);
    // Has to come before openByKeys, which may set m_keyPending for the new search; m_firstRows
    // must be set by then too, as it sizes that search's first batch.
    dropKeyRows();
    if (openByKeys(statement))
        return m_pending;
    m_pending = m_fetcher->start(statement, m_firstRows, kHandOnMs);
    // Every row holds the empty text: the index's order finds them at once.
    m_searchGeneration = statement.text.isEmpty() ? 0 : m_pending;
    // The check comes at 150 ms, half an interval after the worker may first hand rows on, so that
    // it can count what that first batch brought.
    if (m_searchGeneration != 0)
        m_slowSearch->start(kHandOnMs + kHandOnMs / 2);
    return m_pending;
}

// Returns false with nothing started when the copy can't serve the text. Otherwise the full search
// is under way with m_pending set, which showKeyRows needs: it gives up on 0 and announces the
// rows under that generation.
bool GoodsListModel::openByKeys(const GoodsListStatement &statement)
{
    if (statement.text.isEmpty())
        return false;
    const std::optional<QList<int>> sers
        = m_copies->candidates(GoodsListQuery::searchTests(statement.text), GoodsListQuery::kMaxKeys);
    if (!sers)
        return false; // no copy yet, or a text many rows hold: the index's order finds those at once
    m_searchGeneration = 0;
    // The search itself in one pass, its first batch as long as the keys' rows, so that none of the
    // rows shown goes for want of a batch when its rows take their place.
    m_statement = GoodsListQuery::scanned(statement);
    m_pending = m_fetcher->start(m_statement, std::max(m_firstRows, int(sers->size())));
    // byKeys gives no statement for an empty key list, so an empty first batch is shown directly.
    // In this case opened is emitted before openSearch returns.
    if (sers->isEmpty()) {
        GoodsListBatch none;
        none.first = true;
        none.atEnd = true;
        showKeyRows(none);
    } else {
        // Runs on the second fetcher because a start on m_fetcher would supersede the search just
        // begun. It is built from the statement as passed in, not from m_statement, whose plan
        // demands a pass over the whole table.
        m_keyPending = m_keyFetcher->start(GoodsListQuery::byKeys(statement, *sers), int(sers->size()));
    }
    return true;
}

void GoodsListModel::keyBatchReady(const GoodsListBatch &batch)
{
    // While no key rows are awaited m_keyPending is 0, so a batch with the default generation 0
    // would match it without the middle test.
    if (!batch.first || batch.generation == 0 || batch.generation != m_keyPending)
        return;
    m_keyPending = 0;
    if (!batch.error.isEmpty()) {
        qWarning("goods list's rows by key not read: %s", qPrintable(batch.error));
        return; // the search itself still comes
    }
    showKeyRows(batch);
}

void GoodsListModel::showKeyRows(const GoodsListBatch &batch)
{
    if (m_pending == 0)
        return; // the search itself came first
    m_keyRowsShown = true;
    // With no shown generation and no more rows, nothing can be appended to the key rows; the
    // search's first batch is the next thing to change them.
    m_shown = 0;
    m_more = false;
    m_toppingUp = 0;
    replaceRows(batch.rows);
    m_titles = m_statementTitles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Announced under the search's generation, not the key fetcher's. takeSearchRows therefore
    // doesn't emit opened again for the same search.
    emit opened(m_pending);
}

void GoodsListModel::dropKeyRows()
{
    // Stops the key fetcher only for rows that are awaited, so the statement that warms up its
    // connection is left to run.
    if (m_keyPending != 0)
        m_keyFetcher->stop();
    m_keyPending = 0;
    m_keyRowsShown = false;
}

// The search's first rows take the place of the keys' rows row by row, so that the grid keeps its
// current row and its place.
void GoodsListModel::takeSearchRows(const GoodsListBatch &batch)
{
    m_keyRowsShown = false;
    m_pending = 0;
    m_shown = batch.generation;
    m_more = !batch.atEnd;
    const int shown = int(m_rows.size());
    const int found = int(batch.rows.size());
    // With 5 rows shown and 3 found, rows 3 and 4 are removed and 0 to 2 rewritten; with 8 found,
    // 0 to 4 are rewritten and 5 to 7 inserted. The titles already came with the key rows.
    if (found < shown) {
        beginRemoveRows(QModelIndex(), found, shown - 1);
        m_rows.resize(found);
        endRemoveRows();
    }
    const int kept = std::min(shown, found);
    for (int row = 0; row < kept; ++row)
        m_rows[row] = batch.rows.at(row);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, ColumnCount - 1), { Qt::DisplayRole });
    if (found > shown) {
        beginInsertRows(QModelIndex(), shown, found - 1);
        m_rows += batch.rows.mid(shown);
        endInsertRows();
    }
    if (!batch.error.isEmpty())
        emit failed(batch.generation, batch.error);
}

void GoodsListModel::renewSearchCopy()
{
    m_copies->renew();
}

void GoodsListModel::noteWrittenGoods(const QString &jan)
{
    m_copies->noteWritten(jan);
}

// Acts at most once per search, since the generation is cleared before the decision. The index's
// order counts as slow when no first batch has come, or when under a quarter of the first rows
// has: of 200 asked for with 170 still to come, 30 are there, fewer than 50. Below four rows asked
// for, the quarter rounds to 0 and the limit becomes 1.
void GoodsListModel::scanIfSlow(quint64 generation)
{
    if (generation == 0 || generation != m_searchGeneration)
        return;
    m_searchGeneration = 0;
    const bool waiting = m_pending == generation;
    const bool slow = m_shown == generation && m_toppingUp > 0
        && m_firstRows - m_toppingUp < std::max(1, m_firstRows / 4);
    if (!waiting && !slow)
        return;
    // The scanned form replaces the statement kept, so a reopen runs the pass too. Rows already
    // shown stay until its first batch, which arrives under a new generation.
    m_statement = GoodsListQuery::scanned(m_statement);
    m_fetching = false;
    m_toppingUp = 0;
    m_pending = m_fetcher->start(m_statement, m_firstRows);
}

quint64 GoodsListModel::reopen(int firstRows)
{
    // Nothing has been opened yet, so the whole table is listed. Otherwise the statement goes
    // through open, even if it was a search: no key lookup and no slow-search timer.
    if (m_statement.sql.isEmpty())
        return open(GoodsListQuery::allRows(), GoodsListQuery::openingTitles(), firstRows);
    return open(m_statement, m_statementTitles, firstRows);
}

void GoodsListModel::supersede()
{
    m_fetcher->stop();
    dropKeyRows();
    forgetStatements();
}

void GoodsListModel::clear()
{
    // Both fetchers and the copy hold on to the source connection's database, so all three let go
    // before the rows do. The statement and titles are kept, and reopen can run them again.
    m_fetcher->detach();
    m_keyFetcher->detach();
    m_copies->drop();
    dropKeyRows();
    forgetStatements();
    replaceRows({});
}

// No batch of an earlier statement is taken any more, and the rows shown read no further.
void GoodsListModel::forgetStatements()
{
    // Clearing the generations is what makes batches already on their way fall through the tests
    // in batchReady.
    m_searchGeneration = 0;
    m_pending = 0;
    m_shown = 0;
    m_more = false;
    m_fetching = false;
    m_toppingUp = 0;
}

// Rows go and come without a reset, which would also reset the grid's columns (widths, hidden ones).
void GoodsListModel::replaceRows(const QList<QVariantList> &rows)
{
    // Qt's begin calls need a range of at least one row, so an empty side is skipped.
    if (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void GoodsListModel::batchReady(const GoodsListBatch &batch)
{
    // Key rows are on screen for this very search, so they are exchanged in place instead of being
    // removed and inserted.
    if (batch.first && batch.generation == m_pending && m_keyRowsShown) {
        takeSearchRows(batch);
        return;
    }
    if (batch.first && batch.generation == m_pending) {
        dropKeyRows();
        m_pending = 0;
        m_shown = batch.generation;
        m_more = !batch.atEnd;
        // If 200 rows were asked for and 30 handed on early, 170 are still to come unasked, and
        // canFetchMore stays false until they have come or the rows end.
        m_toppingUp = batch.atEnd ? 0 : std::max(0, m_firstRows - int(batch.rows.size()));
        replaceRows(batch.rows);
        m_titles = m_statementTitles;
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
        if (!batch.error.isEmpty())
            emit failed(batch.generation, batch.error);
        emit opened(batch.generation);
        return;
    }
    // Further rows are taken only for the generation shown, and only if they were asked for or are
    // top-ups; anything else would append rows to the wrong list.
    if (batch.first || batch.generation != m_shown || (!m_fetching && !batch.topUp))
        return; // superseded
    if (batch.topUp)
        m_toppingUp = batch.atEnd ? 0 : std::max(0, m_toppingUp - int(batch.rows.size()));
    else
        m_fetching = false;
    m_more = !batch.atEnd;
    if (!batch.rows.isEmpty()) {
        const int from = int(m_rows.size());
        beginInsertRows(QModelIndex(), from, from + int(batch.rows.size()) - 1);
        m_rows += batch.rows;
        endInsertRows();
    }
    if (!batch.error.isEmpty())
        emit failed(batch.generation, batch.error);
}

bool GoodsListModel::canFetchMore(const QModelIndex &parent) const
{
    // No more rows are asked for while a new statement is about to replace the list, or while
    // top-ups are still arriving.
    return !parent.isValid() && m_more && !m_fetching && m_pending == 0 && m_toppingUp == 0;
}

void GoodsListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Set before asking, so that the view's repeated calls while scrolling send one request until
    // its batch arrives.
    m_fetching = true;
    m_fetcher->fetchMore(m_shown, kBatchRows);
}

std::optional<int> GoodsListModel::serAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    // A row shorter than expected yields an invalid value here, which counts as no SER just as a
    // null does.
    const QVariant value = m_rows.at(row).value(SerColumn);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toInt();
}

bool GoodsListModel::isShown(int column)
{
    return column > SerColumn && column < FirstHiddenColumn;
}

int GoodsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && (isGroupedNumber(column) || column == 14))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The hidden columns are served too; hiding them is left to the view, which can ask isShown.
    const QVariant value = m_rows.at(index.row()).value(column);
    if (value.isNull())
        return QString();
    const QString text = TrimCharPadding(value.toString());
    if (isGroupedNumber(column)) {
        const qint64 number = value.toLongLong();
        if (number == 0)
            return QString(); // "#,#" shows 0 as nothing
        // The sign is put back after grouping so that the digits are grouped by themselves:
        // -1234567 becomes 1234567, then its groups, then the minus.
        const QString digits = QString::number(number < 0 ? -number : number);
        return (number < 0 ? QStringLiteral("-") : QString()) + TNumberEdit::GroupThousands(digits);
    }
    switch (column) {
    case 9:
        // A code missing from the lookup shows as empty, not as the code.
        return m_lookups.taxNames.value(text);
    case 11:
        return m_lookups.goodsTypeNames.value(text);
    case 12:
        return m_lookups.lqIndividualNames.value(text);
    case 14:
        // Up to ten significant digits without trailing zeros: 12.50 shows as 12.5 and 5.0 as 5.
        return QString::number(value.toDouble(), 'g', 10);
    case 18:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    default:
        return text;
    }
}

QVariant GoodsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    // Row headers and other roles get Qt's defaults, such as row numbers counted from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

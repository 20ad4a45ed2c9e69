#pragma once

#include "goods_editor/GoodsListQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <optional>

class GoodsListFetcher;
class GoodsSearchCopyKeeper;
struct GoodsListBatch;

// The goods list of the main window: every column of GOODS_TABLE in the list's order, the three code
// columns at positions 9, 11 and 12 shown by their names from lookup lists read when it opens, the
// prices and liquor numbers grouped by thousands with 0 shown empty. The rows are read by a worker
// on a connection of its own and come in batches as the grid scrolls; the rows shown stay until the
// first batch of a new statement replaces them.
class GoodsListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Lookups {
        QHash<QString, QString> taxNames; // TAX_TABLE CODE -> TAX_NAME
        QHash<QString, QString> goodsTypeNames;
        QHash<QString, QString> lqIndividualNames;
    };

    enum Column {
        SerColumn = 0,
        JanColumn = 1,
        FirstHiddenColumn = 19, // INPUT_SHOP_CODE and the rest are not shown
        ColumnCount = GoodsListQuery::kColumnCount
    };

    // Rows asked for at a time: more than a grid shows.
    static constexpr int kBatchRows = 200;

    // The worker reads through a clone of this connection.
    explicit GoodsListModel(const QString &connection, QObject *parent = nullptr);
    ~GoodsListModel() override;

    void setLookups(Lookups lookups);
    // Titles for the rows shown, at once (a search that runs no statement).
    void setTitles(const QStringList &titles);
    // Runs the statement; its first rows, at least `firstRows` of them where there are so many,
    // replace the rows shown together with these titles. Returns the statement's generation.
    quint64 open(const GoodsListStatement &statement, const QStringList &titles, int firstRows = kBatchRows);
    // The same for a search as the user types: rows found slowly are shown as they come (what is
    // found after kHandOnMs first, then the rest of the first rows as they are found). A text whose
    // rows the index's order finds so slowly that fewer than a quarter of the first rows have come
    // by then is read instead in one pass over the table (GoodsListQuery::scanned), which replaces
    // the rows shown meanwhile when it ends.
    static constexpr int kHandOnMs = 100;
    // With a search copy in use, a text that few of its rows hold (GoodsListQuery::kMaxKeys at most)
    // shows at once the rows of those keys, read from the table with the search's own tests, and the
    // search itself is read in one pass meanwhile: its rows, when it ends, take the place of those
    // shown (rows that others wrote since the copy was read come, went or changed then).
    quint64 openSearch(const GoodsListStatement &statement, const QStringList &titles, int firstRows);
    // Reads the search copy afresh, in the background: when the list's connection has opened and
    // after an import.
    void renewSearchCopy();
    // The entry window has just stored the row of this JAN code: it is read into the copy alone.
    void noteWrittenGoods(const QString &jan);
    GoodsSearchCopyKeeper *searchCopy() const { return m_copies; }
    // The latest statement again, with its titles.
    quint64 reopen(int firstRows = kBatchRows);
    // The latest statement is dropped: the rows shown stay, no more of them are read.
    void supersede();
    // Drops rows and statement and lets go of the worker's connection (before its source closes).
    void clear();

    const GoodsListStatement &statement() const { return m_statement; }
    // A statement's first rows, or a further batch, are still awaited.
    bool loading() const { return m_pending != 0 || m_fetching || m_toppingUp != 0; }
    // The rows shown came from the search copy's keys; the search itself has not ended yet.
    bool showingKeyRows() const { return m_keyRowsShown; }
    // Tests make the database slow through it.
    GoodsListFetcher *fetcher() const { return m_fetcher; }

    // The SER of a row, none when the row does not exist.
    std::optional<int> serAt(int row) const;
    static bool isShown(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

signals:
    // The first rows of this generation's statement now stand in the list.
    void opened(quint64 generation);
    // This generation's statement failed; the text is for the user.
    void failed(quint64 generation, const QString &message);

private:
    void batchReady(const GoodsListBatch &batch);
    void replaceRows(const QList<QVariantList> &rows);
    void forgetStatements();
    void scanIfSlow(quint64 generation);
    bool openByKeys(const GoodsListStatement &statement);
    void keyBatchReady(const GoodsListBatch &batch);
    void showKeyRows(const GoodsListBatch &batch);
    void dropKeyRows();
    void takeSearchRows(const GoodsListBatch &batch);

    GoodsListFetcher *m_fetcher;
    Lookups m_lookups;
    QList<QVariantList> m_rows;
    QStringList m_titles;
    GoodsListStatement m_statement; // the latest asked for
    QStringList m_statementTitles;
    quint64 m_pending = 0; // the generation whose first rows are awaited
    quint64 m_shown = 0; // the generation of the rows shown
    bool m_more = false; // the shown statement has rows not read yet
    bool m_fetching = false;
    int m_firstRows = 0; // asked for by the latest statement
    int m_toppingUp = 0; // first rows of the shown statement still to come unasked
    QTimer *m_slowSearch = nullptr;
    quint64 m_searchGeneration = 0; // the search that may still be read by a scan instead
    GoodsSearchCopyKeeper *m_copies = nullptr;
    GoodsListFetcher *m_keyFetcher = nullptr; // reads the rows of the copy's keys
    quint64 m_keyPending = 0; // the generation of m_keyFetcher whose rows are awaited
    bool m_keyRowsShown = false;
};

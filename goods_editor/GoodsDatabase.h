#pragma once

#include "shared/GoodsRecord.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

struct TaxClass {
    int code = 0;
    QString name;
};

struct SecCategory {
    QString code;
    QString name;
    std::optional<int> tax1;
    std::optional<int> tax2;
};

struct SecColor {
    QString code;
    QString name;
};

struct Supplier {
    QString code; // the first five characters
    QString name;
    QString kana;
};

// The statements of the goods editor on the goods database ("qn_goods.gdb"), over the connection
// that the editor's entry window and import use (TilloryIBDb). Each group runs in the connection's
// transaction and is committed when it succeeds, rolled back on any failure.
class GoodsDatabase {
public:
    explicit GoodsDatabase(QString connectionName);

    // The clock of UPDATETIME (tests replace it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The probed connection, reopened once when the probe fails. Raises AppError "データベースが
    // 停止しています。システム管理者へ連絡してください" when it stays closed.
    QSqlDatabase open() const;

    // Brings an older GOODS_TABLE up to date: adds GOODS_UNIT_NAME CHAR(5) DEFAULT '個' as the
    // 18th column when it is missing. Raises the stopped-database error when the connection stays
    // closed; any other failure is rolled back and returned as Failed (with its text in `error`).
    enum class SchemaUpdate { Current, Added, Failed };
    SchemaUpdate updateDbUnit(QString *error = nullptr);

    // Creates the indexes of GOODS_TABLE that the goods database's script makes and this file lacks
    // (a file made before the goods list's sort indexes), and switches on those left switched off
    // (an import that ended before it could). Each is committed on its own; one that
    // cannot be made now (the connection is down, another program holds the table) is among the
    // failures and left for the next connect. Raises nothing.
    struct IndexUpdate {
        QStringList made; // names
        QStringList failures; // texts
    };
    IndexUpdate addMissingIndexes();
    // The "CREATE [DESCENDING] INDEX name ON GOODS_TABLE ..." statements of the script, by name.
    static QList<std::pair<QString, QString>> scriptIndexes();
    // The goods list's sort indexes: those of the script that keep no value unique.
    static QStringList sortIndexNames();
    // Switches the sort indexes off for a bulk write, each in a transaction of its own, and returns
    // those switched off; none when any of them cannot be (the write then keeps them up to date).
    QStringList switchOffSortIndexes();
    // Switches them on again, which rebuilds each in one pass; failures are returned (the next
    // connect's addMissingIndexes tries again). Raises nothing.
    QStringList switchOnIndexes(const QStringList &names);

    // Statement 1: the goods row of this JAN code, if there is one.
    std::optional<GoodsRecord> findByJan(const QString &janCode);
    // The whole row of this SER, if there is one.
    std::optional<GoodsRecord> findBySer(int ser);

    // Statement 2: the highest in-store code stored (2900000000000-2999999999999), by numeric value.
    std::optional<qint64> highestInStoreCode();
    // The count-th in-store code above the highest stored one, with its check digit: 2900000000018
    // first when none is stored. Empty when it cannot be made (past 2999999999999, a failed
    // statement); raises only the stopped-database error.
    QString inStoreCode(int count);
    // The in-store code `count` places above `highest` (none: 2900000000000), empty past the range.
    static QString inStoreCodeAfter(std::optional<qint64> highest, int count);

    // Statement 3: a new row. Raises AppError "<JAN>のJANコードが重複しています" when the JAN code is
    // stored already, also when another PC stored it after the check (the unique index refuses it).
    // Returns the row's SER.
    int insertGoods(const GoodsRecord &goods);
    // Statement 4: the 20 columns of the row with this SER. Raises AppError "商品データが見つかりません。"
    // when no row has it (another PC deleted it): nothing was saved.
    void updateGoods(int ser, const GoodsRecord &goods);
    // Statement 5. False when no row has the SER (another PC deleted it first).
    bool deleteGoods(int ser);
    // Statement 6 for a whole import: each row updated by its JAN code or inserted, all in one
    // transaction. `beforeRow` (when given) hears the index of each row before it is written, so a
    // caller can show progress and name the row a failure stopped at.
    void updateOrInsertByJan(const QList<GoodsRecord> &rows, const std::function<void(int)> &beforeRow = {});
    // The same for `count` rows made one at a time by `recordAt`, so that a large import never holds
    // all its records at once.
    using RecordAt = std::function<GoodsRecord(int index)>;
    void updateOrInsertByJan(
        int count, const RecordAt &recordAt, const std::function<void(int)> &beforeRow = {});
    // Statement 7 with the import that follows it: every goods row replaced by these, numbered from
    // SER 1 again. The generator is set in the same transaction, so a replacement either stores
    // rows and generator or raises with the old rows kept; after a failure the generator is put
    // back above every kept SER.
    void replaceAllGoods(const QList<GoodsRecord> &rows, const std::function<void(int)> &beforeRow = {});
    void replaceAllGoods(int count, const RecordAt &recordAt, const std::function<void(int)> &beforeRow = {});
    // Statement 8: every row by SER.
    QList<GoodsRecord> goodsList();

    QList<TaxClass> taxClasses();
    QList<SecCategory> secCategories();
    QList<SecColor> secColors();
    QList<Supplier> suppliers(); // without "77777", by KANA and code

private:
    template <typename F> auto inTransaction(F &&work);
    // Raises gen_goods_ser to the highest stored SER when it lies below.
    void liftGoodsGenerator();

    QString m_connectionName;
    std::function<QDateTime()> m_clock;
};

#include "goods_editor/GoodsDatabase.h"

#include "core/KestrelDatabase.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kInStoreFirst = 2900000000000;
constexpr qint64 kInStoreLast = 2999999999999;

using Columns = std::vector<std::pair<QString, QVariant>>;

QVariant orNull(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

QVariant orNull(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// The 20 columns the entry window writes, in its order.
Columns entryColumns(const GoodsRecord &g, const QDateTime &now)
{
    return {
        { QStringLiteral("JAN_CODE"), g.janCode },
        { QStringLiteral("GOODS_CODE"), g.goodsCode },
        { QStringLiteral("GOODS_NAME"), g.goodsName },
        { QStringLiteral("MAKER_NAME"), g.makerName },
        { QStringLiteral("SEC_CAT_CODE"), g.secCatCode },
        { QStringLiteral("SEC_COLOR_CODE"), g.secColorCode },
        { QStringLiteral("PRICE1"), orNull(g.price1) },
        { QStringLiteral("PRICE2"), orNull(g.price2) },
        { QStringLiteral("TAX_1"), g.tax1 },
        { QStringLiteral("SUPP_CODE"), g.suppCode },
        { QStringLiteral("SUPP_NAME"), g.suppName },
        { QStringLiteral("TAXFREE_GOODS_TYPE"), g.taxfreeGoodsType },
        { QStringLiteral("TAXFREE_LQINDIVIDUAL"), g.taxfreeLqIndividual },
        { QStringLiteral("TAXFREE_LQCODE"), g.taxfreeLqCode },
        { QStringLiteral("TAXFREE_LQALCOHOL"), orNull(g.taxfreeLqAlcohol) },
        { QStringLiteral("TAXFREE_LQTAXRATE"), orNull(g.taxfreeLqTaxRate) },
        { QStringLiteral("TAXFREE_LQCAPACITY"), orNull(g.taxfreeLqCapacity) },
        { QStringLiteral("TAXFREE_LQPRICE"), orNull(g.taxfreeLqPrice) },
        { QStringLiteral("UPDATETIME"), now },
        { QStringLiteral("GOODS_UNIT_NAME"), g.goodsUnitName },
    };
}

// The same 20 columns in the import's order.
Columns importColumns(const GoodsRecord &g, const QDateTime &now)
{
    static const char *const order[] = { "JAN_CODE", "GOODS_CODE", "GOODS_NAME", "MAKER_NAME", "SUPP_CODE",
        "SUPP_NAME", "SEC_CAT_CODE", "SEC_COLOR_CODE", "PRICE1", "PRICE2", "GOODS_UNIT_NAME", "TAX_1",
        "TAXFREE_GOODS_TYPE", "TAXFREE_LQINDIVIDUAL", "TAXFREE_LQCODE", "TAXFREE_LQALCOHOL",
        "TAXFREE_LQTAXRATE", "TAXFREE_LQCAPACITY", "TAXFREE_LQPRICE", "UPDATETIME" };
    const Columns entry = entryColumns(g, now);
    // Where each import column stands among the entry columns, found once: an import of many rows
    // builds its columns for every row.
    static const std::vector<size_t> positions = [&entry] {
        std::vector<size_t> found;
        for (const char *name : order)
            for (size_t i = 0; i < entry.size(); ++i)
                if (entry[i].first == QLatin1String(name))
                    found.push_back(i);
        return found;
    }();
    Columns columns;
    columns.reserve(positions.size());
    for (size_t i : positions)
        columns.push_back(entry[i]);
    return columns;
}

QStringList namesOf(const Columns &columns)
{
    QStringList names;
    for (const auto &column : columns)
        names << column.first;
    return names;
}

void bindAll(QSqlQuery &query, const Columns &columns)
{
    for (const auto &column : columns)
        query.addBindValue(column.second);
}

QString trailingTrimmed(const QVariant &value)
{
    return TrimCharPadding(value.toString());
}

QString duplicateText(const QString &janCode)
{
    return janCode + QStringLiteral("のJANコードが重複しています");
}

// Firebird's refusal of a second equal key in a unique index.
bool isDuplicateKey(const QSqlError &error)
{
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QLatin1String("GOODS_JAN_CODE_IDX"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("duplicate value"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("UNIQUE KEY"), Qt::CaseInsensitive);
}

bool janStored(QSqlDatabase db, const QString &janCode)
{
    return FindGoodsByJan(db, janCode).has_value();
}

} // namespace

GoodsDatabase::GoodsDatabase(QString connectionName)
    : m_connectionName(std::move(connectionName))
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

QSqlDatabase GoodsDatabase::open() const
{
    return KestrelDatabase::answeringConnection(m_connectionName);
}

template <typename F> auto GoodsDatabase::inTransaction(F &&work)
{
    QSqlDatabase db = open();
    return RunInTransaction(db, [&] { return work(db); });
}

GoodsDatabase::SchemaUpdate GoodsDatabase::updateDbUnit(QString *error)
{
    open();
    try {
        return inTransaction([](QSqlDatabase db) {
            QSqlQuery query(db);
            SqlPrepare(query,
                QStringLiteral("SELECT rdb$field_name FROM rdb$relation_fields WHERE rdb$relation_name = ?"));
            query.addBindValue(QStringLiteral("GOODS_TABLE"));
            SqlExec(query);
            while (query.next()) {
                if (trailingTrimmed(query.value(0)) == QLatin1String("GOODS_UNIT_NAME"))
                    return SchemaUpdate::Current;
            }
            QSqlQuery alter(db);
            SqlExec(
                alter, QStringLiteral("ALTER TABLE GOODS_TABLE ADD GOODS_UNIT_NAME CHAR(5) DEFAULT '個'"));
            SqlExec(alter, QStringLiteral("ALTER TABLE GOODS_TABLE ALTER GOODS_UNIT_NAME POSITION 18"));
            return SchemaUpdate::Added;
        });
    } catch (const AppError &failure) {
        if (error)
            *error = failure.message();
        return SchemaUpdate::Failed;
    }
}

QList<std::pair<QString, QString>> GoodsDatabase::scriptIndexes()
{
    static const QRegularExpression index(
        QStringLiteral(
            R"(^\s*CREATE\s+(?:UNIQUE\s+)?(?:DESC(?:ENDING)?\s+)?INDEX\s+(\w+)\s+ON\s+GOODS_TABLE\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<std::pair<QString, QString>> found;
    for (const QString &statement : SplitSqlScript(DatabaseScriptText(QStringLiteral("qn_goods.sql"))))
        if (const QRegularExpressionMatch match = index.match(statement); match.hasMatch())
            found.append({ match.captured(1).toUpper(), statement.trimmed() });
    return found;
}

QStringList GoodsDatabase::sortIndexNames()
{
    QStringList names;
    for (const auto &[name, statement] : scriptIndexes())
        if (!statement.contains(QLatin1String(" UNIQUE "), Qt::CaseInsensitive))
            names << name;
    return names;
}

namespace {

// The indexes of GOODS_TABLE by name, true for those switched on.
QHash<QString, bool> goodsIndexes(QSqlDatabase db)
{
    return RunInTransaction(db, [&] {
        QHash<QString, bool> found;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query,
            QStringLiteral(
                "SELECT RDB$INDEX_NAME, RDB$INDEX_INACTIVE FROM RDB$INDICES WHERE RDB$RELATION_NAME = ?"));
        query.addBindValue(QStringLiteral("GOODS_TABLE"));
        SqlExec(query);
        while (query.next())
            found.insert(TrimCharPadding(query.value(0).toString()).toUpper(), query.value(1).toInt() != 1);
        return found;
    });
}

void runAlone(QSqlDatabase db, const QString &statement)
{
    RunInTransaction(db, [&] {
        QSqlQuery query(db);
        SqlExec(query, statement);
    });
}

} // namespace

GoodsDatabase::IndexUpdate GoodsDatabase::addMissingIndexes()
{
    IndexUpdate update;
    try {
        QSqlDatabase db = open();
        const QHash<QString, bool> present = goodsIndexes(db);
        for (const auto &[name, statement] : scriptIndexes()) {
            const auto found = present.constFind(name);
            if (found != present.constEnd() && found.value())
                continue;
            try {
                runAlone(db,
                    found == present.constEnd() ? statement
                                                : QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
                update.made << name;
            } catch (const AppError &error) {
                update.failures << name + QStringLiteral(": ") + error.message();
            }
        }
    } catch (const AppError &error) {
        update.failures << error.message();
    }
    return update;
}

QStringList GoodsDatabase::switchOffSortIndexes()
{
    QStringList off;
    try {
        QSqlDatabase db = open();
        const QHash<QString, bool> present = goodsIndexes(db);
        for (const QString &name : sortIndexNames()) {
            if (!present.value(name))
                continue;
            runAlone(db, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(name));
            off << name;
        }
    } catch (const AppError &error) {
        qWarning("sort indexes kept on: %s", qPrintable(error.message()));
        switchOnIndexes(off);
        return {};
    }
    return off;
}

QStringList GoodsDatabase::switchOnIndexes(const QStringList &names)
{
    QStringList failures;
    for (const QString &name : names) {
        try {
            runAlone(open(), QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
        } catch (const AppError &error) {
            failures << name + QStringLiteral(": ") + error.message();
        }
    }
    return failures;
}

std::optional<GoodsRecord> GoodsDatabase::findByJan(const QString &janCode)
{
    return inTransaction([&](QSqlDatabase db) { return FindGoodsByJan(db, janCode); });
}

std::optional<GoodsRecord> GoodsDatabase::findBySer(int ser)
{
    return inTransaction([&](QSqlDatabase db) -> std::optional<GoodsRecord> {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query, QStringLiteral("SELECT * FROM GOODS_TABLE WHERE SER = ?"));
        query.addBindValue(ser);
        SqlExec(query);
        if (!query.next())
            return std::nullopt;
        return ReadGoodsRecord(query.record());
    });
}

std::optional<qint64> GoodsDatabase::highestInStoreCode()
{
    return inTransaction([](QSqlDatabase db) -> std::optional<qint64> {
        // Only 13-digit codes count, and among those text order is numeric order; an 8-digit code
        // such as "29999999" would otherwise sort above every 13-digit one.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query,
            QStringLiteral("SELECT JAN_CODE FROM GOODS_TABLE WHERE JAN_CODE BETWEEN ? AND ? "
                           "AND JAN_CODE SIMILAR TO '[0-9]{13}' ORDER BY JAN_CODE DESC ROWS 1"));
        query.addBindValue(QString::number(kInStoreFirst));
        query.addBindValue(QString::number(kInStoreLast));
        SqlExec(query);
        if (!query.next())
            return std::nullopt;
        bool ok = false;
        const qint64 value = trailingTrimmed(query.value(0)).toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("in-store code: ") + query.value(0).toString());
        return value;
    });
}

QString GoodsDatabase::inStoreCodeAfter(std::optional<qint64> highest, int count)
{
    if (count < 1)
        return {};
    const qint64 value = highest.value_or(kInStoreFirst) + 10 * qint64(count);
    if (value < kInStoreFirst || value > kInStoreLast)
        return {};
    QString code = QString::number(value);
    CheckJanDigit(code, code);
    return code;
}

QString GoodsDatabase::inStoreCode(int count)
{
    open();
    try {
        return inStoreCodeAfter(highestInStoreCode(), count);
    } catch (const AppError &) {
        return {};
    }
}

int GoodsDatabase::insertGoods(const GoodsRecord &goods)
{
    return inTransaction([&](QSqlDatabase db) {
        if (janStored(db, goods.janCode))
            throw AppError(duplicateText(goods.janCode));
        const Columns columns = entryColumns(goods, m_clock());
        QSqlQuery query(db);
        SqlPrepare(query,
            QStringLiteral("INSERT INTO GOODS_TABLE (%1) VALUES (%2) RETURNING SER")
                .arg(
                    namesOf(columns).join(QStringLiteral(", ")), SqlPlaceholders(qsizetype(columns.size()))));
        bindAll(query, columns);
        if (!query.exec()) {
            if (isDuplicateKey(query.lastError()))
                throw AppError(duplicateText(goods.janCode));
            throw AppError(SqlFailureText(query, query.lastQuery()));
        }
        if (!query.next())
            throw AppError(QStringLiteral("INSERT INTO GOODS_TABLE: no SER"));
        return query.value(0).toInt();
    });
}

void GoodsDatabase::updateGoods(int ser, const GoodsRecord &goods)
{
    inTransaction([&](QSqlDatabase db) {
        const Columns columns = entryColumns(goods, m_clock());
        QStringList sets;
        for (const QString &name : namesOf(columns))
            sets << name + QStringLiteral(" = ?");
        QSqlQuery query(db);
        SqlPrepare(query,
            QStringLiteral("UPDATE GOODS_TABLE SET %1 WHERE SER = ?").arg(sets.join(QStringLiteral(", "))));
        bindAll(query, columns);
        query.addBindValue(ser);
        SqlExec(query);
        if (query.numRowsAffected() == 0)
            throw AppError(QStringLiteral("商品データが見つかりません。"));
    });
}

bool GoodsDatabase::deleteGoods(int ser)
{
    bool deleted = false;
    inTransaction([&](QSqlDatabase db) {
        QSqlQuery query(db);
        SqlPrepare(query, QStringLiteral("DELETE FROM GOODS_TABLE WHERE SER = ?"));
        query.addBindValue(ser);
        SqlExec(query);
        deleted = query.numRowsAffected() > 0;
    });
    return deleted;
}

void GoodsDatabase::updateOrInsertByJan(
    const QList<GoodsRecord> &rows, const std::function<void(int)> &beforeRow)
{
    updateOrInsertByJan(
        int(rows.size()), [&rows](int index) { return rows.at(index); }, beforeRow);
}

void GoodsDatabase::updateOrInsertByJan(
    int count, const RecordAt &recordAt, const std::function<void(int)> &beforeRow)
{
    inTransaction([&](QSqlDatabase db) {
        const QDateTime now = m_clock();
        QSqlQuery query(db);
        bool prepared = false;
        for (int index = 0; index < count; ++index) {
            if (beforeRow)
                beforeRow(index);
            const Columns columns = importColumns(recordAt(index), now);
            if (!prepared) {
                SqlPrepare(query,
                    QStringLiteral("UPDATE OR INSERT INTO GOODS_TABLE (%1) VALUES (%2) MATCHING (JAN_CODE)")
                        .arg(namesOf(columns).join(QStringLiteral(", ")),
                            SqlPlaceholders(qsizetype(columns.size()))));
                prepared = true;
            }
            bindAll(query, columns);
            SqlExec(query);
        }
    });
}

void GoodsDatabase::replaceAllGoods(const QList<GoodsRecord> &rows, const std::function<void(int)> &beforeRow)
{
    replaceAllGoods(
        int(rows.size()), [&rows](int index) { return rows.at(index); }, beforeRow);
}

void GoodsDatabase::replaceAllGoods(
    int count, const RecordAt &recordAt, const std::function<void(int)> &beforeRow)
{
    const auto replace = [&](QSqlDatabase db) {
        QSqlQuery remove(db);
        SqlExec(remove, QStringLiteral("DELETE FROM GOODS_TABLE"));
        const QDateTime now = m_clock();
        QSqlQuery query(db);
        bool prepared = false;
        int ser = 0;
        for (int index = 0; index < count; ++index) {
            if (beforeRow)
                beforeRow(index);
            const Columns columns = importColumns(recordAt(index), now);
            if (!prepared) {
                SqlPrepare(query,
                    QStringLiteral("INSERT INTO GOODS_TABLE (SER, %1) VALUES (?, %2)")
                        .arg(namesOf(columns).join(QStringLiteral(", ")),
                            SqlPlaceholders(qsizetype(columns.size()))));
                prepared = true;
            }
            query.addBindValue(++ser);
            bindAll(query, columns);
            SqlExec(query);
        }
        // Inside the replacement: when it fails here, the old rows stay and so does the message
        // that nothing was registered.
        QSqlQuery restart(db);
        SqlExec(restart, QStringLiteral("ALTER SEQUENCE gen_goods_ser RESTART WITH %1").arg(count));
    };
    try {
        inTransaction(replace);
    } catch (const AppError &) {
        // The engine does not undo a restart that was rolled back: keep the generator above the
        // rows that came back, so later inserts get no key that a kept row holds.
        try {
            liftGoodsGenerator();
        } catch (const AppError &) {
        }
        throw;
    }
}

void GoodsDatabase::liftGoodsGenerator()
{
    QSqlDatabase db = open();
    const qint64 highest = RunInTransaction(db, [&] {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlExec(
            query, QStringLiteral("SELECT COALESCE(MAX(SER), 0), GEN_ID(gen_goods_ser, 0) FROM GOODS_TABLE"));
        if (!query.next())
            return qint64(-1);
        const qint64 stored = query.value(0).toLongLong();
        return query.value(1).toLongLong() < stored ? stored : qint64(-1);
    });
    if (highest < 0)
        return;
    QSqlQuery restart(db);
    SqlExec(restart, QStringLiteral("ALTER SEQUENCE gen_goods_ser RESTART WITH %1").arg(highest));
}

QList<GoodsRecord> GoodsDatabase::goodsList()
{
    return inTransaction([](QSqlDatabase db) {
        QList<GoodsRecord> rows;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlExec(query, QStringLiteral("SELECT * FROM GOODS_TABLE ORDER BY SER"));
        while (query.next())
            rows << ReadGoodsRecord(query.record());
        return rows;
    });
}

QList<TaxClass> GoodsDatabase::taxClasses()
{
    return inTransaction([](QSqlDatabase db) {
        QList<TaxClass> rows;
        QSqlQuery query(db);
        SqlExec(query, QStringLiteral("SELECT CODE, TAX_NAME FROM TAX_TABLE ORDER BY CODE"));
        while (query.next())
            rows << TaxClass { query.value(0).toInt(), trailingTrimmed(query.value(1)) };
        return rows;
    });
}

QList<SecCategory> GoodsDatabase::secCategories()
{
    return inTransaction([](QSqlDatabase db) {
        QList<SecCategory> rows;
        QSqlQuery query(db);
        SqlExec(query, QStringLiteral("SELECT SEC_CAT_CODE, SEC_CAT_NAME, TAX_1, TAX_2 FROM SEC_CAT_TABLE"));
        while (query.next()) {
            SecCategory row { trailingTrimmed(query.value(0)), trailingTrimmed(query.value(1)), {}, {} };
            if (!query.isNull(2))
                row.tax1 = query.value(2).toInt();
            if (!query.isNull(3))
                row.tax2 = query.value(3).toInt();
            rows << row;
        }
        return rows;
    });
}

QList<SecColor> GoodsDatabase::secColors()
{
    return inTransaction([](QSqlDatabase db) {
        QList<SecColor> rows;
        QSqlQuery query(db);
        SqlExec(query, QStringLiteral("SELECT SEC_COLOR_CODE, SEC_COLOR_NAME FROM SEC_COLOR_TABLE"));
        while (query.next())
            rows << SecColor { trailingTrimmed(query.value(0)), trailingTrimmed(query.value(1)) };
        return rows;
    });
}

QList<Supplier> GoodsDatabase::suppliers()
{
    return inTransaction([](QSqlDatabase db) {
        QList<Supplier> rows;
        QSqlQuery query(db);
        SqlPrepare(query,
            QStringLiteral("SELECT SUPP_CODE, SUPP_NAME, KANA FROM SUPP_TABLE WHERE SUPP_CODE <> ? "
                           "ORDER BY KANA, SUPP_CODE"));
        query.addBindValue(QStringLiteral("77777"));
        SqlExec(query);
        while (query.next())
            rows << Supplier { trailingTrimmed(query.value(0).toString().left(5)),
                trailingTrimmed(query.value(1)), trailingTrimmed(query.value(2)) };
        return rows;
    });
}

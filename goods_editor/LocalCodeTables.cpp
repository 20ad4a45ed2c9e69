/*
 * Reads the code tables and liquor-tax rates of the local database over a connection that is
 * looked up by name. The plain lists differ only in their SELECT and share one helper, which runs
 * the statement in a transaction and trims both columns. Nothing here opens the connection, so it
 * has to be open before a read is asked for.
 */
#include "goods_editor/LocalCodeTables.h"

#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString trimmedText(const QVariant &value)
{
    // A NULL column ends up as an empty string, because toString() of a null value is empty.
    return TrimCharPadding(value.toString());
}

} // namespace

LocalCodeTables::LocalCodeTables(QString connectionName)
    : m_connectionName(std::move(connectionName))
{
}

QSqlDatabase LocalCodeTables::database() const
{
    // The false stops Qt from opening a closed connection as a side effect of the lookup, so
    // answersProbe() tests the connection as it stands.
    return QSqlDatabase::database(m_connectionName, false);
}

bool LocalCodeTables::answersProbe() const
{
    return ConnectionAnswers(database());
}

QList<CodeAndName> LocalCodeTables::codesAndNames(const QString &statement)
{
    QSqlDatabase db = database();
    return RunInTransaction(db, [&] {
        QList<CodeAndName> rows;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query, statement);
        SqlExec(query);
        while (query.next())
            rows << CodeAndName { trimmedText(query.value(0)), trimmedText(query.value(1)) };
        return rows;
    });
}

QList<CodeAndName> LocalCodeTables::goodsTypes()
{
    return codesAndNames(
        QStringLiteral("SELECT GOODSTYPE_CODE, GOODSTYPE_NAME FROM GOODSTYPE_TABLE ORDER BY GOODSTYPE_CODE"));
}

QList<CodeAndName> LocalCodeTables::lqIndividuals()
{
    return codesAndNames(QStringLiteral(
        "SELECT LQINDIVIDUAL_CODE, LQINDIVIDUAL_NAME FROM LQINDIVIDUAL_TABLE ORDER BY LQINDIVIDUAL_CODE"));
}

QList<CodeAndName> LocalCodeTables::lqCodes()
{
    return codesAndNames(QStringLiteral("SELECT LQCODE_CODE, LQCODE_NAME FROM LQCODE_TABLE"));
}

std::optional<QDate> LocalCodeTables::firstLqTaxDataDate()
{
    QSqlDatabase db = database();
    return RunInTransaction(db, [&]() -> std::optional<QDate> {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        SqlPrepare(query, QStringLiteral("SELECT LQTAX_DATA_DATE FROM LQRATE_TABLE"));
        SqlExec(query);
        // A NULL date in the first row counts as none, just like an empty table.
        if (!query.next() || query.isNull(0))
            return std::nullopt;
        return query.value(0).toDate();
    });
}

QList<LiquorTaxBand> LocalCodeTables::lqTaxBands(const QString &lqCode)
{
    return ReadLiquorTaxBands(database(), lqCode);
}

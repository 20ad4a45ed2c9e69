/*
 * Builds the search condition of a picker and runs its finished statement, reading the rows into
 * memory as text. Placeholders and values stay matched by position alone.
 */
#include "shared/PickerStatement.h"

#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>

QString AnyTermContains(const QList<ContainsTerm> &terms, QVariantList &values)
{
    if (terms.isEmpty())
        return {};
    QStringList any;
    for (const ContainsTerm &term : terms) {
        // Test and value are added in the same pass, so the n-th "?" belongs to the n-th value
        // appended here.
        any << SqlContainsTest(term.column);
        values << SqlContainsPattern(term.form);
    }
    return QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QList<QStringList> ReadPickerRows(const QSqlDatabase &db, const PickerStatement &statement)
{
    QList<QStringList> rows;
    QSqlQuery query(db);
    // Each row is visited once, so the driver need not keep earlier ones.
    query.setForwardOnly(true);
    SqlPrepare(query, statement.sql);
    for (const QVariant &value : statement.values)
        query.addBindValue(value);
    SqlExec(query);
    const int columns = query.record().count();
    while (query.next()) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << query.value(c).toString();
        rows << row;
    }
    return rows;
}

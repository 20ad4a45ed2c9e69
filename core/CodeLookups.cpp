#include "core/CodeLookups.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "shared/KeptStatements.h"
#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <array>
#include <utility>

namespace {

constexpr int kLongestCode = 40;

QString firstThree(const QString &code)
{
    return code.left(3);
}

QString firstTwo(const QString &code)
{
    return code.left(2);
}

QString trimmed(const QString &code)
{
    return TrimCharPadding(code);
}

QString trimmedName(const QString &name, const QString &)
{
    return TrimCharPadding(name);
}

QString storedName(const QString &name, const QString &)
{
    return name;
}

QString nameWithCode(const QString &name, const QString &code)
{
    return TrimCharPadding(name) + QLatin1Char('[') + TrimCharPadding(code) + QLatin1Char(']');
}

// Where each table keeps its codes and names, and how its lookup compares and answers.
struct LookupColumns {
    const char *table;
    const char *codeColumn;
    const char *nameColumn;
    QString (*cut)(const QString &);
    QString (*name)(const QString &, const QString &);
};

const LookupColumns &lookupColumnsOf(CodeLookups::Table table)
{
    static const LookupColumns columns[] = {
        { "COUNTRY_TABLE", "COUNTRY_CODE_ALPHA_3", "COUNTRY_NAME", firstThree, nameWithCode },
        { "STATUS_TABLE", "STATUS_CODE", "STATUS_NAME", firstTwo, storedName },
        { "PORT_TABLE", "PORT_CODE", "PORT_NAME", firstThree, trimmedName },
        { "SHIP_TABLE", "SHIP_CODE", "SHIP_NAME", trimmed, trimmedName },
        { "LQCODE_TABLE", "LQCODE_CODE", "LQCODE_NAME", firstThree, trimmedName },
    };
    return columns[static_cast<int>(table)];
}

} // namespace

CodeLookups::CodeLookups(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QString CodeLookups::firstName(Table table, const QString &code) const
{
    ConnectionProbe::reconnectIfDead(m_db);
    if (!m_db.isOpen())
        throw AppError(KestrelDatabase::kStopped);
    // Table and column names are the program's own. The match is made here, not in SQL: Firebird
    // compares CHAR values without their trailing blanks, the lookup compares exactly.
    const LookupColumns &columns = lookupColumnsOf(table);
    const QString statement = QStringLiteral("SELECT %1, %2 FROM %3")
                                  .arg(QLatin1String(columns.codeColumn), QLatin1String(columns.nameColumn),
                                      QLatin1String(columns.table));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    SqlExec(query, statement);
    while (query.next()) {
        const QString rowCode = query.value(0).toString();
        if (columns.cut(rowCode) == code)
            return columns.name(query.value(1).toString(), rowCode);
    }
    return {};
}

QStringList CodeLookups::namesOf(const QList<Request> &requests) const
{
    QStringList names(requests.size());
    // One branch a request, marked with the request's place, bringing the rows whose code begins
    // with the code asked for: every row the exact comparison below can accept. The code tables
    // have no index, so each branch reads its table in the order the whole-table lookup does, and
    // the first row accepted is the same. A code wider than any code column gets no branch.
    QStringList branches;
    QStringList codes;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests[i].code.size() > kLongestCode)
            continue;
        const LookupColumns &columns = lookupColumnsOf(requests[i].table);
        branches << QStringLiteral(
            "SELECT %1, CAST(%2 AS VARCHAR(%5)), CAST(%3 AS VARCHAR(300)) FROM %4 WHERE "
            "%2 STARTING WITH CAST(? AS VARCHAR(%5))")
                        .arg(i)
                        .arg(QLatin1String(columns.codeColumn), QLatin1String(columns.nameColumn),
                            QLatin1String(columns.table))
                        .arg(kLongestCode);
        codes << requests[i].code;
    }
    if (branches.isEmpty())
        return names;
    // Kept on the connection: a sale of the same codes' tables asks the same statement again.
    InKeptTransaction(m_db, [&](KeptTransaction &transaction) {
        KeptQuery &query = transaction.query(branches.join(QStringLiteral(" UNION ALL ")));
        for (const QString &code : std::as_const(codes))
            query.addBindValue(code);
        query.exec();
        QList<bool> found(requests.size(), false);
        while (query.next()) {
            const int i = query.value(0).toInt();
            if (found[i])
                continue;
            const LookupColumns &columns = lookupColumnsOf(requests[i].table);
            const QString rowCode = query.value(1).toString();
            if (columns.cut(rowCode) == requests[i].code) {
                names[i] = columns.name(query.value(2).toString(), rowCode);
                found[i] = true;
            }
        }
    });
    return names;
}

QString CodeLookups::CountryNameLookup(const QString &code) const
{
    return firstName(Table::Country, code);
}

QString CodeLookups::StatusNameLookup(const QString &code) const
{
    return firstName(Table::Status, code);
}

QString CodeLookups::PortNameLookup(const QString &code) const
{
    return firstName(Table::Port, code);
}

QString CodeLookups::ShipNameLookup(const QString &code) const
{
    return firstName(Table::Ship, code);
}

QString CodeLookups::lqCodeNameLookup(const QString &code) const
{
    return firstName(Table::LqCode, code);
}

QString CodeLookups::CheckOldStatusName(const QString &ACode)
{
    static const std::array<std::pair<const char *, const char *>, 13> retired = { {
        { "21", "芸術" },
        { "24", "宗教" },
        { "27", "報道" },
        { "31", "法律・会計業務" },
        { "34", "医療" },
        { "37", "興行" },
        { "41", "文化活動" },
        { "44", "留学" },
        { "47", "研修" },
        { "51", "家族滞在" },
        { "54", "特定活動" },
        { "81", "日本人の配偶者等" },
        { "85", "永住者の配偶者等" },
    } };
    for (const auto &[code, name] : retired)
        if (ACode == QLatin1String(code))
            return QString::fromUtf8(name);
    return {};
}

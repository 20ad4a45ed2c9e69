#include "core/CodeLookups.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <array>
#include <utility>

namespace {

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

} // namespace

CodeLookups::CodeLookups(QSqlDatabase db)
    : m_db(std::move(db))
{
}

QString CodeLookups::firstName(const QString &table, const QString &codeColumn, const QString &nameColumn,
    const QString &code, QString (*cut)(const QString &),
    QString (*name)(const QString &, const QString &)) const
{
    ConnectionProbe::reconnectIfDead(m_db);
    if (!m_db.isOpen())
        throw AppError(KestrelDatabase::kStopped);
    // Table and column names are the program's own. The match is made here, not in SQL: Firebird
    // compares CHAR values without their trailing blanks, the lookup compares exactly.
    const QString statement = QStringLiteral("SELECT %1, %2 FROM %3").arg(codeColumn, nameColumn, table);
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    SqlExec(query, statement);
    while (query.next()) {
        const QString rowCode = query.value(0).toString();
        if (cut(rowCode) == code)
            return name(query.value(1).toString(), rowCode);
    }
    return {};
}

QString CodeLookups::CountryNameLookup(const QString &code) const
{
    return firstName(QStringLiteral("COUNTRY_TABLE"), QStringLiteral("COUNTRY_CODE_ALPHA_3"),
        QStringLiteral("COUNTRY_NAME"), code, firstThree, nameWithCode);
}

QString CodeLookups::StatusNameLookup(const QString &code) const
{
    return firstName(QStringLiteral("STATUS_TABLE"), QStringLiteral("STATUS_CODE"),
        QStringLiteral("STATUS_NAME"), code, firstTwo, storedName);
}

QString CodeLookups::PortNameLookup(const QString &code) const
{
    return firstName(QStringLiteral("PORT_TABLE"), QStringLiteral("PORT_CODE"), QStringLiteral("PORT_NAME"),
        code, firstThree, trimmedName);
}

QString CodeLookups::ShipNameLookup(const QString &code) const
{
    return firstName(QStringLiteral("SHIP_TABLE"), QStringLiteral("SHIP_CODE"), QStringLiteral("SHIP_NAME"),
        code, trimmed, trimmedName);
}

QString CodeLookups::lqCodeNameLookup(const QString &code) const
{
    return firstName(QStringLiteral("LQCODE_TABLE"), QStringLiteral("LQCODE_CODE"),
        QStringLiteral("LQCODE_NAME"), code, firstThree, trimmedName);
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

/*
 * Lists the code tables that a refresh replaces, with the columns it copies and the kind of each.
 * CodeTableRefresh walks the list in this order and builds its select, conversion and insert from
 * it, so a table or column is added to the copy by an entry here alone.
 */
#include "maintenance/CodeTables.h"

QStringList CodeTable::columnNames() const
{
    QStringList names;
    for (const CodeColumn &column : columns)
        names << column.name;
    return names;
}

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid.
const std::vector<CodeTable> &CodeTables()
{
    using K = CodeColumnKind;
    auto text = [](const char *name) { return CodeColumn { QString::fromLatin1(name), K::Text }; };
    auto integer = [](const char *name) { return CodeColumn { QString::fromLatin1(name), K::Integer }; };
    auto date = [](const char *name) { return CodeColumn { QString::fromLatin1(name), K::Date }; };
    // A listed column must exist in the master under this name, or the whole refresh is rolled
    // back. The kind decides the conversion: "12" becomes 12 in an Integer column, while "12a"
    // there ends the copy with an error.
    static const std::vector<CodeTable> tables {
        { QStringLiteral("COUNTRY_TABLE"),
            { text("COUNTRY_NAME"), text("COUNTRY_NAME_AP"), text("COUNTRY_CODE_ALPHA_3"),
                text("COUNTRY_REG") } },
        { QStringLiteral("LANGAGE_TABLE"), { text("LNG_COUNTRY_CODE"), text("LNG_CODE") } },
        { QStringLiteral("ERROR_TABLE"), { text("ERR_CODE"), text("ERR_MESS") } },
        { QStringLiteral("GOODSTYPE_TABLE"), { text("GOODSTYPE_CODE"), text("GOODSTYPE_NAME") } },
        { QStringLiteral("HTTP_STATUS_TABLE"), { text("HTTP_STATUS_CODE"), text("HTTP_STATUS_MESS") } },
        { QStringLiteral("LQCODE_TABLE"), { text("LQCODE_CODE"), text("LQCODE_NAME") } },
        { QStringLiteral("LQRATE_TABLE"),
            { integer("SER"), text("LQCODE_CODE"), integer("LQTAX_BASE_RATE"), integer("LQTAX_PRG_RATE"),
                integer("LQTAX_ALC_THR"), integer("LQTAX_ALC_MIN"), integer("LQTAX_ALC_MAX"),
                date("LQTAX_DATA_DATE") } },
        { QStringLiteral("LQINDIVIDUAL_TABLE"), { text("LQINDIVIDUAL_CODE"), text("LQINDIVIDUAL_NAME") } },
        { QStringLiteral("PORT_TABLE"),
            { text("PORT_CODE"), text("PORT_NAME"), text("PORT_KANA"), text("PORT_PREF"),
                text("PORT_TYPE") } },
        { QStringLiteral("SHIP_TABLE"), { text("SHIP_CODE"), text("SHIP_NAME") } },
        { QStringLiteral("STATUS_TABLE"), { text("STATUS_CODE"), text("STATUS_NAME"), text("STATUS_NOTE") } },
    };
    return tables;
}

#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// How a code-table column is copied from the maker's master database.
enum class CodeColumnKind { Text, Integer, Date };

struct CodeColumn {
    QString name;
    CodeColumnKind kind = CodeColumnKind::Text;
};

struct CodeTable {
    QString name;
    std::vector<CodeColumn> columns; // in the order the refresh copies them

    QStringList columnNames() const;
};

// The code tables of the local database in the order the refresh replaces them.
const std::vector<CodeTable> &CodeTables();

#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Turns a code of the local database's code tables into its name, for the entry fields, the goods
// line, the registration, the record loader and the document readers. Every lookup probes the
// connection first (reopening it once when it is dead) and reads the table afresh, so what a picker
// showed last never matters. A code the table lacks gives the empty text; a database error raises
// AppError to the caller.
class CodeLookups {
public:
    explicit CodeLookups(QSqlDatabase db);

    // The first row whose code, cut to its three characters, equals `code` exactly (case-sensitive):
    // "name[code]".
    QString CountryNameLookup(const QString &code) const;
    // The name as stored of the row whose two-character code equals `code`; retired codes included.
    QString StatusNameLookup(const QString &code) const;
    // The name of the row whose three-character code equals `code`.
    QString PortNameLookup(const QString &code) const;
    // The name of the row whose code, without its trailing blanks, equals `code`.
    QString ShipNameLookup(const QString &code) const;
    // The name of the liquor-tax item whose three-character code equals `code`.
    QString lqCodeNameLookup(const QString &code) const;

    // The tables the lookups above read.
    enum class Table { Country, Status, Port, Ship, LqCode };
    struct Request {
        Table table;
        QString code;
    };
    // The names of several codes, each as its lookup above answers it, read by one statement that
    // brings only the rows that can match, kept prepared on the connection (shared/KeptStatements.h)
    // and run in the KeptTransaction open on it or one of its own. It does not probe the connection:
    // meant for a caller that has just opened a transaction on it (a dead one raises AppError like
    // any failure).
    QStringList namesOf(const QList<Request> &requests) const;

    // The name of a residence-status code that the rule change of 2023/4/1 took out of use, the empty
    // text for any other code; the comparison is exact.
    static QString CheckOldStatusName(const QString &ACode);

private:
    // Reads the code and name of every row of `table` and returns the name of the first row whose
    // code, cut as that table's lookup cuts it, equals `code`; empty when none does.
    QString firstName(Table table, const QString &code) const;

    QSqlDatabase m_db;
};

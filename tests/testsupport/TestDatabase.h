#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

class TestFirebirdServer;

// A new kstl.gdb starts with ports, liquor-tax items and their rates; a fixture that brings its own
// rows of those tables puts this in front of them, so that it holds only its own.
inline QString WithoutSeededCodes(const QString &rows)
{
    return QStringLiteral("DELETE FROM LQRATE_TABLE;DELETE FROM LQCODE_TABLE;DELETE FROM PORT_TABLE;") + rows;
}

struct TestDatabaseOptions {
    QString rows; // statements run after the script (";"-separated)
    QString folder; // the folder to make the file in; empty: a new one
    QString script; // the script text; empty: the one of db/
    TestFirebirdServer *server = nullptr; // make it on this server instead of embedded
};

// A fresh database file for one test: made from its script in db/ (or from a script the test
// gives, e.g. an older layout), then filled with the rows the test gives. Embedded in a temporary
// folder of its own or a given one, or on a test server.
class TestDatabase {
public:
    using Options = TestDatabaseOptions;

    // `fileName` is "kstl.gdb" or "qn_goods.gdb" (or any name when Options::script is given).
    TestDatabase(const QString &fileName, const Options &options);
    explicit TestDatabase(const QString &fileName, const QString &rows = {}, const QString &folder = {});
    TestDatabase(TestFirebirdServer &server, const QString &fileName, const QString &rows = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString folder() const { return m_folder; } // ends with "/"
    QString path() const { return m_folder + m_fileName; }
    // What a connection opens: the path, or "host/port:path" on a server.
    QString databaseName() const;
    QString user() const;
    QString password() const;

    // An open connection of this object's own (UTF8); the same one on every call.
    QSqlDatabase connection();
    // Runs statements (as a script) on the file; false with error() on failure.
    bool exec(const QString &statements);
    // Inserts one row with bound values; false with error() on failure.
    bool insert(const QString &table, const QVariantMap &values);
    // One value of the first row of a query (bound values in order), or an invalid QVariant.
    QVariant value(const QString &select, const QVariantList &bound = {});

    // The text of a script of db/, for tests that change it before making a file.
    static QString scriptText(const QString &scriptName);
    // That text without the statement that starts with `statementStart` (up to its ";"), as a file
    // made before the statement was added; empty when there is no such statement.
    static QString scriptTextWithout(const QString &scriptName, const QString &statementStart);

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    TestFirebirdServer *m_server = nullptr;
    QString m_fileName;
    QString m_folder;
    QString m_connection;
    QString m_error;
};

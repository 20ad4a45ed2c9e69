#pragma once

#include "testsupport/TestDatabase.h"

#include "shared/DatabaseScript.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

// A local database with the starting code tables, its ports, ships and liquor items replaced by a
// few samples.
inline TestDatabase::Options CodeTableSampleOptions()
{
    TestDatabase::Options options;
    options.script = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
    options.rows = WithoutSeededCodes(QStringLiteral(
        "INSERT INTO PORT_TABLE VALUES ('NRT', '成田国際空港', 'なりたこくさいくうこう', '千葉県', '空港');"
        "INSERT INTO PORT_TABLE VALUES ('HND', '東京国際空港', 'とうきょうこくさいくうこう', '東京都', "
        "'空港');"
        "INSERT INTO PORT_TABLE VALUES ('YOK', '横浜港', 'よこはまこう', '神奈川県', '海港');"
        "INSERT INTO PORT_TABLE VALUES ('KOB', '神戸港', 'こうべこう', '兵庫県', '海港');"
        "INSERT INTO SHIP_TABLE VALUES ('DP1  ', 'ダイヤモンド・プリンセス');"
        "INSERT INTO SHIP_TABLE VALUES ('QE2', 'クイーン・エリザベス');"
        "INSERT INTO SHIP_TABLE VALUES ('ASK', 'Asuka II');"
        "INSERT INTO LQCODE_TABLE VALUES ('001', '清酒');"
        "INSERT INTO LQCODE_TABLE VALUES ('002', '合成清酒');"
        "INSERT INTO LQCODE_TABLE VALUES ('011', 'ビール');"));
    return options;
}

// Registers the program's local connection (kstlIBDb1) on the file and opens it.
inline QSqlDatabase OpenLocalConnection(
    const TestDatabase &database, const QString &name = QStringLiteral("kstlIBDb1"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(database.databaseName());
    db.setUserName(database.user());
    db.setPassword(database.password());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    db.open();
    return db;
}

// Closes and forgets a connection OpenLocalConnection made.
inline void CloseLocalConnection(const QString &name = QStringLiteral("kstlIBDb1"))
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// A sample database (CodeTableSampleOptions, or the plain script with `rows`) with the program's
// local connection open on it for as long as it lives.
class LocalSampleDatabase {
public:
    explicit LocalSampleDatabase(const TestDatabase::Options &options = CodeTableSampleOptions())
        : m_db(std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), options))
    {
        if (m_db->isValid())
            m_open = OpenLocalConnection(*m_db).isOpen();
    }
    ~LocalSampleDatabase()
    {
        CloseLocalConnection();
        m_db.reset();
    }
    LocalSampleDatabase(const LocalSampleDatabase &) = delete;
    LocalSampleDatabase &operator=(const LocalSampleDatabase &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_open ? QString() : m_db->error(); }
    TestDatabase &file() { return *m_db; }

private:
    std::unique_ptr<TestDatabase> m_db;
    bool m_open = false;
};

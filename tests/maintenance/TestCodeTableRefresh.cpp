/*
 * Copies code tables from a master database on a test server into a local database and checks the
 * result row by row. The server, the creation script and one good master are set up once and
 * shared, while each test makes its own local database and, where the copy has to fail, its own
 * damaged master. Tables are turned into sorted text lines before and after a run, so one
 * comparison shows either a complete replacement or no change at all. Further tests cover the date
 * labels read from the refreshed tables and the codes a new database starts with.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestRegistry.h"

#include "maintenance/CodeDateLabels.h"
#include "maintenance/CodeTableRefresh.h"
#include "maintenance/CodeTables.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

namespace {

// Rows of the master that the refresh must bring over trimmed (WithoutSeededCodes in front).
const char kMasterRows[] = R"SQL(
INSERT INTO UPDATE_TABLE (update_name, update_date) VALUES (' code_update_date ', '2024-04-01');
INSERT INTO ERROR_TABLE (ERR_CODE, ERR_MESS) VALUES ('  E1234567890123 ', ' 氏名が不正です ');
INSERT INTO LQCODE_TABLE (LQCODE_CODE, LQCODE_NAME) VALUES (' 11', ' ビール ');
INSERT INTO LQRATE_TABLE VALUES (1, '11', 181000, 0, 0, 0, 100, '2023-10-01');
INSERT INTO LQRATE_TABLE VALUES (2, '13', 100000, 10000, 21, 21, 100, '2023-10-01');
INSERT INTO PORT_TABLE VALUES ('NRT', ' 成田国際空港 ', 'なりた', '千葉県', '空港');
INSERT INTO PORT_TABLE VALUES ('YOK', '横浜港', 'よこはま', '神奈川県', '海港');
INSERT INTO SHIP_TABLE VALUES (' DP01 ', ' ダイヤモンド・プリンセス ');
)SQL";

// What every code table of a local database holds before a refresh.
const char kOldRows[] = R"SQL(
INSERT INTO UPDATE_TABLE (update_name, update_date) VALUES ('code_update_date', '2022-01-01');
INSERT INTO COUNTRY_TABLE VALUES ('旧国', 'Old Land', 'OLD', '旧地域');
INSERT INTO LANGAGE_TABLE VALUES ('OLD', 'xx');
INSERT INTO ERROR_TABLE VALUES ('OLD', '旧エラー');
INSERT INTO GOODSTYPE_TABLE VALUES ('9', '旧区分');
INSERT INTO HTTP_STATUS_TABLE VALUES ('999', '旧状態');
INSERT INTO LQCODE_TABLE VALUES ('999', '旧品目');
INSERT INTO LQRATE_TABLE VALUES (9, '999', 1, 1, 1, 1, 2, '2000-01-01');
INSERT INTO LQINDIVIDUAL_TABLE VALUES ('9', '旧');
INSERT INTO PORT_TABLE VALUES ('OLD', '旧港', 'きゅう', '旧県', '海港');
INSERT INTO SHIP_TABLE VALUES ('OLD', '旧船');
INSERT INTO STATUS_TABLE VALUES ('00', '旧資格', NULL);
)SQL";

// Removes the padding Firebird adds to fixed-length CHAR values but keeps blanks in front: "NRT  "
// becomes "NRT", while " 11" stays as it is and so reveals a value that was copied untrimmed.
QString removeTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The rows of a table as sorted lines; `trim` treats the values as the refresh copies them.
QStringList tableRows(QSqlDatabase db, const QString &table, const QStringList &columns, bool trim)
{
    QStringList rows;
    QSqlQuery query(db);
    // A failed read comes back as a line of text instead of an empty list, so a missing table
    // can't be taken for an empty one.
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), table)))
        return { QStringLiteral("error reading ") + table };
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = query.value(i);
            // Null gets a text of its own, so it stays distinct from an empty value when rows are
            // compared.
            QString textValue = value.isNull() ? QStringLiteral("<null>") : value.toString();
            values << (trim ? textValue.trimmed() : removeTrailingBlanks(textValue));
        }
        rows << values.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY, so the database may return rows in any order; sorting makes two
    // lists comparable.
    rows.sort();
    return rows;
}

// Takes table and column names from CodeTables(), so a table added there is compared without a
// change here. UPDATE_TABLE is read with its columns named, which brings the code date into the
// same comparison.
std::map<QString, QStringList> allCodeRows(QSqlDatabase db, bool trim)
{
    std::map<QString, QStringList> rows;
    for (const CodeTable &table : CodeTables())
        rows[table.name] = tableRows(db, table.name, table.columnNames(), trim);
    rows[QStringLiteral("UPDATE_TABLE")] = tableRows(db, QStringLiteral("UPDATE_TABLE"),
        { QStringLiteral("update_name"), QStringLiteral("update_date") }, trim);
    return rows;
}

} // namespace

// Lets Outcome be a column of a test data table. The macro must stand outside any namespace and
// before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(CodeTableRefresh::Outcome)

class TestCodeTableRefresh : public QObject {
    Q_OBJECT

private:
    // Declared before m_master, so it is destroyed after it: members go in reverse order, and the
    // master's database needs its server until the end.
    TestFirebirdServer m_server;
    std::unique_ptr<TestDatabase> m_master;
    QString m_seeded;

    // The database name comes from the given master, but the user and password come from the
    // server, so damaged masters can use the same login.
    MasterDatabaseAccount account(const TestDatabase &master) const
    {
        return { master.databaseName(), m_server.user(), m_server.password() };
    }

    // The creation script is taken from m_seeded, so initTestCase has to fill that first. The
    // options hold a pointer to m_server, which places the database on the server.
    std::unique_ptr<TestDatabase> makeMaster(const QString &fileName, const QString &rows)
    {
        TestDatabase::Options options;
        options.script = m_seeded;
        options.rows = rows;
        options.server = &m_server;
        return std::make_unique<TestDatabase>(fileName, options);
    }

    // Local databases go without the server and without the seeded script; the test passes the
    // rows or statements it needs on top of the empty tables.
    std::unique_ptr<TestDatabase> makeLocal(const QString &rows)
    {
        return std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), rows);
    }

private slots:
    // The order matters: the Firebird environment is prepared before anything uses the engine, the
    // server runs before a database is made on it, and the script is loaded before makeMaster uses
    // it. If a check fails here, Qt Test skips the test functions.
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_seeded = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
        m_master
            = makeMaster(QStringLiteral("master.gdb"), WithoutSeededCodes(QString::fromUtf8(kMasterRows)));
        QVERIFY2(m_master->isValid(), qPrintable(m_master->error()));
    }

    void replacesEveryTableWholeAndDatesIt()
    {
        auto local = makeLocal(QString::fromUtf8(kOldRows));
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        QSqlDatabase db = local->connection();

        CodeTableRefresh refresh(db.connectionName(), account(*m_master));
        // A fixed time well after the master's code date of 2024-04-01, so the checks can tell the
        // moment of the refresh from the date of the codes.
        const QDateTime now(QDate(2025, 3, 4), QTime(10, 20, 30));
        refresh.setClock([now] { return now; });

        ScriptedMessageAnswers answers;
        QCOMPARE(refresh.run(), CodeTableRefresh::Outcome::Refreshed);
        QVERIFY2(refresh.lastError().isEmpty(), qPrintable(refresh.lastError()));
        QVERIFY(answers.texts().isEmpty()); // the caller asks and tells
        QCOMPARE(CodeTableRefresh::question(), QStringLiteral("最新のコードに更新しますか"));
        QCOMPARE(CodeTableRefresh::message(CodeTableRefresh::Outcome::Refreshed),
            QStringLiteral("最新のコードに更新しました。"));
        QCOMPARE(refresh.refreshedAt(), now);

        // Every table holds exactly the master's rows, trimmed; the old rows are gone.
        const auto expected = allCodeRows(m_master->connection(), true);
        // Only trailing padding is removed on this side, while the master's values are trimmed
        // fully. A blank in front that survived the copy would therefore make the lists differ.
        const auto actual = allCodeRows(db, false);
        for (const auto &[table, rows] : expected) {
            QCOMPARE(actual.at(table), rows);
            // 旧 marks many of the old rows. Those without it, such as the ones in LANGAGE_TABLE
            // and LQRATE_TABLE, are caught by the equality above.
            QVERIFY2(
                !actual.at(table).join(QLatin1Char('\n')).contains(QStringLiteral("旧")), qPrintable(table));
        }
        // kMasterRows inserts no countries, so these come from the seeded script; the size also
        // rules out two empty tables passing as equal.
        QVERIFY(actual.at(QStringLiteral("COUNTRY_TABLE")).size() > 200);
        QCOMPARE(local->value(QStringLiteral("SELECT PORT_NAME FROM PORT_TABLE WHERE PORT_CODE = 'NRT'"))
                     .toString(),
            QStringLiteral("成田国際空港"));
        // The master holds this code with two blanks in front and one behind; 14 characters must
        // arrive.
        QCOMPARE(local->value(QStringLiteral("SELECT ERR_CODE FROM ERROR_TABLE")).toString(),
            QStringLiteral("E1234567890123"));
        QCOMPARE(local->value(QStringLiteral("SELECT SHIP_NAME FROM SHIP_TABLE")).toString(),
            QStringLiteral("ダイヤモンド・プリンセス"));
        QCOMPARE(
            local->value(QStringLiteral("SELECT LQTAX_BASE_RATE FROM LQRATE_TABLE WHERE SER = 2")).toInt(),
            100000);
        // The master stores the name as ' code_update_date ' with blanks around it. The exact name
        // finds the row here because the refresh trims names as well as values.
        QCOMPARE(local
                     ->value(QStringLiteral(
                         "SELECT update_date FROM UPDATE_TABLE WHERE update_name = 'code_update_date'"))
                     .toDate(),
            QDate(2024, 4, 1));

        // The labels then show the master's code date, not the day of the refresh.
        const auto labels = CodeDateLabels::read(db, now);
        // The time passed to read() is the refresh time, so a label showing 2024 proves that the
        // stored date wins over it.
        QVERIFY(labels.has_value());
        QCOMPARE(labels->codeUpdateDate.date(), QDate(2024, 4, 1));
        // Reiwa years are the western year minus 2018: 2024 gives 06, and the tax rate date of
        // 2023-10-01 gives 05 in the next label.
        QCOMPARE(labels->codeUpdateDateLabel, QStringLiteral("適用コード改定日：令和06/04/01"));
        QCOMPARE(labels->lqTaxRateLabel.value_or(QString()), QStringLiteral("適用酒税率：令和05/10/01～"));
    }

    void failedCopyLeavesOldTablesAndDate_data()
    {
        QTest::addColumn<QString>("breakMaster");
        QTest::addColumn<QString>("localChange");
        // The master is damaged at STATUS_TABLE, the last one copied, so tables before it have
        // already been replaced inside the transaction and must come back with the rollback.
        QTest::newRow("last master table missing") << QStringLiteral("DROP TABLE STATUS_TABLE;") << QString();
        // The column is widened on the master only, so the master accepts these 21 characters
        // while the local column still has its original length and refuses them.
        QTest::newRow("text too long in the last table") << QStringLiteral(
            "ALTER TABLE STATUS_TABLE ALTER STATUS_NAME TYPE VARCHAR(60);"
            "INSERT INTO STATUS_TABLE VALUES ('98', 'あいうえおかきくけこさしすせそたちつてとな', NULL);")
                                                         << QString();
        // The same idea with a constraint: the master is made to accept the null, and the local
        // table still requires a value.
        QTest::newRow("null in a required column")
            << QStringLiteral("ALTER TABLE STATUS_TABLE ALTER STATUS_NAME DROP NOT NULL;"
                              "INSERT INTO STATUS_TABLE VALUES ('98', NULL, NULL);")
            << QString();
        QTest::newRow("note table missing too")
            << QStringLiteral("DROP TABLE STATUS_TABLE;") << QStringLiteral("DROP TABLE NOTE_TABLE;");
    }
    // Runs each kind of damage against a filled local database and expects the old rows and the
    // old date to survive as if no refresh had been tried.
    void failedCopyLeavesOldTablesAndDate()
    {
        QFETCH(QString, breakMaster);
        QFETCH(QString, localChange);
        // Static, so it keeps counting across the data rows and each damaged master gets a file
        // name of its own, broken1.gdb, broken2.gdb and so on.
        static int serial = 0;
        // The damaging statements go last because they change or drop tables that the script and
        // the rows before them need intact.
        auto master = makeMaster(QStringLiteral("broken%1.gdb").arg(++serial),
            WithoutSeededCodes(QString::fromUtf8(kMasterRows)) + breakMaster);
        QVERIFY2(master->isValid(), qPrintable(master->error()));
        auto local = makeLocal(QString::fromUtf8(kOldRows) + localChange);
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        QSqlDatabase db = local->connection();
        const auto before = allCodeRows(db, false);

        CodeTableRefresh refresh(db.connectionName(), account(*master));
        QCOMPARE(refresh.run(), CodeTableRefresh::Outcome::CopyFailed);
        QVERIFY(!refresh.lastError().isEmpty());
        // The refresh time is set only by a successful run; after a failure it stays invalid.
        QVERIFY(!refresh.refreshedAt().isValid());
        // This outcome has no fixed text for the user; the reason is found in lastError() of the
        // object instead.
        QVERIFY(CodeTableRefresh::message(CodeTableRefresh::Outcome::CopyFailed).isEmpty());

        const auto after = allCodeRows(db, false);
        QVERIFY(after == before);
        // The old date must stay with the old codes. The master's 2024-04-01 here would claim a
        // refresh that never took effect.
        QCOMPARE(local
                     ->value(QStringLiteral(
                         "SELECT update_date FROM UPDATE_TABLE WHERE update_name = 'code_update_date'"))
                     .toDate(),
            QDate(2022, 1, 1));
        // A missing note table is still made: its creation is committed on its own.
        QVERIFY(CodeTableRefresh::tableExists(db, QStringLiteral("NOTE_TABLE")));
    }

    void createsMissingUpdateAndNoteTables_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::newRow("both missing") << QStringLiteral("DROP TABLE UPDATE_TABLE; DROP TABLE NOTE_TABLE;");
        QTest::newRow("update table missing") << QStringLiteral("DROP TABLE UPDATE_TABLE;");
        QTest::newRow("note table missing") << QStringLiteral("DROP TABLE NOTE_TABLE;");
    }
    // Drops one or both tables locally, and the refresh must make them again before it can store
    // the date and finish.
    void createsMissingUpdateAndNoteTables()
    {
        QFETCH(QString, drop);
        auto local = makeLocal(drop);
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        QSqlDatabase db = local->connection();

        CodeTableRefresh refresh(db.connectionName(), account(*m_master));
        QCOMPARE(refresh.run(), CodeTableRefresh::Outcome::Refreshed);
        // The result is the same whether the refresh made the note table or the creation script
        // did: a single starting row.
        QCOMPARE(tableRows(db, QStringLiteral("NOTE_TABLE"), { QStringLiteral("NOTE_NAME") }, false),
            QStringList { QStringLiteral("米軍関係者") });
        QCOMPARE(local
                     ->value(QStringLiteral(
                         "SELECT update_date FROM UPDATE_TABLE WHERE update_name = 'code_update_date'"))
                     .toDate(),
            QDate(2024, 4, 1));
        // The created tables are exactly the ones the statements describe.
        QVERIFY(local->exec(
            QStringLiteral("INSERT INTO NOTE_TABLE VALUES ('%1')").arg(QString(80, QLatin1Char('x')))));
        // 80 characters fit and 81 don't, which pins the exact length of the created column.
        QVERIFY(!local->exec(
            QStringLiteral("INSERT INTO NOTE_TABLE VALUES ('%1')").arg(QString(81, QLatin1Char('x')))));
        // The name is already stored by the refresh, so a second row with it must be refused:
        // update_name has to be unique in the created table too.
        QVERIFY(!local->exec(
            QStringLiteral("INSERT INTO UPDATE_TABLE VALUES ('code_update_date', '2020-01-01')")));
        // Takes out the 80-character test row again, so the list compared after the second refresh
        // holds only notes that matter.
        QVERIFY(local->exec(QStringLiteral("DELETE FROM NOTE_TABLE WHERE NOTE_NAME <> '米軍関係者'")));

        // A second refresh leaves the note list alone.
        QVERIFY(local->exec(QStringLiteral("INSERT INTO NOTE_TABLE VALUES ('ツアー客')")));
        // The note entered by hand survives and the starting row is not added twice. Sorting puts
        // katakana before kanji, hence the order of the two names.
        QCOMPARE(refresh.run(), CodeTableRefresh::Outcome::Refreshed);
        QCOMPARE(tableRows(db, QStringLiteral("NOTE_TABLE"), { QStringLiteral("NOTE_NAME") }, false),
            (QStringList { QStringLiteral("ツアー客"), QStringLiteral("米軍関係者") }));
    }

    void masterUnreachableChangesNothing_data()
    {
        using O = CodeTableRefresh::Outcome;
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("databaseName"); // empty: the test master's; "none": not set
        QTest::addColumn<CodeTableRefresh::Outcome>("outcome");
        QTest::addColumn<QString>("told");
        const QString unreachable = QStringLiteral("deVuduサーバーへ接続不可。更新できませんでした。");
        QTest::newRow("wrong password")
            << QStringLiteral("wrong") << QString() << O::MasterUnreachable << unreachable;
        // Uses Firebird's host/port:database form with port 1, so the connection attempt fails
        // before any login takes place.
        QTest::newRow("no such database")
            << QString() << QStringLiteral("127.0.0.1/1:KSTL_MASTER") << O::MasterUnreachable << unreachable;
        // A new shop's settings: the message names what to set instead of blaming the server.
        QTest::newRow("no master database set")
            << QString() << QStringLiteral("none") << O::NotConfigured
            << QStringLiteral(
                   "マスターデータベースが設定されていないため、更新できませんでした。\r\n"
                   "「データベース設定」の「deVuduサーバー接続用設定」で「マスターDB」を設定してください。");
    }
    // Changes one part of a working account per row, so the outcome can come from that part alone;
    // the local tables are compared before and after.
    void masterUnreachableChangesNothing()
    {
        QFETCH(QString, password);
        QFETCH(QString, databaseName);
        QFETCH(CodeTableRefresh::Outcome, outcome);
        QFETCH(QString, told);
        auto local = makeLocal(QString::fromUtf8(kOldRows));
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        QSqlDatabase db = local->connection();
        const auto before = allCodeRows(db, false);

        MasterDatabaseAccount master = account(*m_master);
        if (!password.isEmpty())
            master.password = password;
        // The word none stands for a name of blanks only, which must count as not set, just like a
        // name that was never entered.
        if (databaseName == QLatin1String("none"))
            master.databaseName = QStringLiteral("  ");
        else if (!databaseName.isEmpty())
            master.databaseName = databaseName;
        CodeTableRefresh refresh(db.connectionName(), master);
        QCOMPARE(refresh.run(), outcome);
        QCOMPARE(CodeTableRefresh::message(outcome), told);
        QVERIFY(!refresh.refreshedAt().isValid());
        QVERIFY(allCodeRows(db, false) == before);
        // The text is shown to the user, so it must not carry the server's password.
        QVERIFY(!told.contains(m_server.password()));
    }

    // Trouble with the local database is raised as an AppError, unlike trouble with the master,
    // which run() reports as an outcome.
    void stoppedLocalDatabaseRaises()
    {
        const QString name = QStringLiteral("stopped-local");
        {
            // The connection is set up but not opened here, so the failure happens inside run().
            // The block ends the handle's life, since removeDatabase warns while a handle to the
            // connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(QStringLiteral("/nonexistent/folder/kstl.gdb"));
            db.setUserName(QStringLiteral("SYSDBA"));
        }
        {
            // This block serves the same purpose: the refresh works with the named connection and
            // must be gone before the name is removed.
            CodeTableRefresh refresh(name, account(*m_master));
            try {
                refresh.run();
                // Reached only when run() returns normally, which would mean the stopped database
                // went unnoticed.
                QFAIL("no error raised");
            } catch (const AppError &error) {
                QCOMPARE(error.message(),
                    QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Without UPDATE_TABLE the label falls back on the given date, and without any liquor tax
    // rates there is no rate label at all rather than one with an empty date.
    void labelsWithoutRatesOrUpdateTable()
    {
        auto local = makeLocal(QStringLiteral("DROP TABLE UPDATE_TABLE;"));
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        const QDateTime given(QDate(2020, 10, 1), QTime(0, 0));
        const auto labels = CodeDateLabels::read(local->connection(), given);
        QVERIFY(labels.has_value());
        QCOMPARE(labels->codeUpdateDate, given);
        // 2020 minus 2018 gives Reiwa 02.
        QCOMPARE(labels->codeUpdateDateLabel, QStringLiteral("適用コード改定日：令和02/10/01"));
        QVERIFY(!labels->lqTaxRateLabel.has_value());
    }

    void labelsOfAClosedDatabaseAreKept()
    {
        auto local = makeLocal({});
        // A QSqlDatabase is a handle to a shared connection, so closing this copy closes the one
        // that TestDatabase uses.
        QSqlDatabase db = local->connection();
        db.close();
        // No value, as opposed to a set of empty labels, tells the caller that there is nothing
        // new to show.
        QVERIFY(!CodeDateLabels::read(db, QDateTime::currentDateTime()).has_value());
        QVERIFY(!db.isOpen()); // the labels never reopen the connection
    }

    // Checks the database as the creation script alone leaves it, without extra rows and without a
    // refresh, by sampling codes other code depends on.
    void seededDatabaseIsUsable()
    {
        auto local = std::make_unique<TestDatabase>(
            QStringLiteral("kstl.gdb"), TestDatabase::Options { {}, {}, m_seeded, nullptr });
        QVERIFY2(local->isValid(), qPrintable(local->error()));
        // The country code is bound to the placeholder instead of being written into the
        // statement.
        QCOMPARE(local
                     ->value(QStringLiteral(
                                 "SELECT COUNTRY_NAME FROM COUNTRY_TABLE WHERE COUNTRY_CODE_ALPHA_3 = ?"),
                         { QStringLiteral("JPN") })
                     .toString(),
            QStringLiteral("日本"));
        QCOMPARE(local
                     ->value(QStringLiteral(
                                 "SELECT COUNTRY_NAME_AP FROM COUNTRY_TABLE WHERE COUNTRY_CODE_ALPHA_3 = ?"),
                         { QStringLiteral("DEU") })
                     .toString(),
            QStringLiteral("Germany"));
        QCOMPARE(local
                     ->value(QStringLiteral("SELECT LNG_CODE FROM LANGAGE_TABLE WHERE LNG_COUNTRY_CODE = ?"),
                         { QStringLiteral("TWN") })
                     .toString(),
            QStringLiteral("zh_t"));
        QCOMPARE(
            local->value(QStringLiteral("SELECT COUNT(*) FROM COUNTRY_TABLE WHERE COUNTRY_REG = ''")).toInt(),
            0);
        QCOMPARE(local->value(QStringLiteral("SELECT STATUS_NAME FROM STATUS_TABLE WHERE STATUS_CODE = '85'"))
                     .toString(),
            QStringLiteral("永住者の配偶者等"));
        // Goods types and liquor applicability run without gaps from 1 and 0: the editor stores positions.
        QCOMPARE(local
                     ->value(QStringLiteral("SELECT LIST(TRIM(GOODSTYPE_CODE), ',') FROM "
                                            "(SELECT GOODSTYPE_CODE FROM GOODSTYPE_TABLE ORDER BY 1)"))
                     .toString(),
            QStringLiteral("1,2"));
        // Works the same way, except that this list starts at 0, so a stored position equals the
        // code itself.
        QCOMPARE(local
                     ->value(QStringLiteral("SELECT LIST(TRIM(LQINDIVIDUAL_CODE), ',') FROM "
                                            "(SELECT LQINDIVIDUAL_CODE FROM LQINDIVIDUAL_TABLE ORDER BY 1)"))
                     .toString(),
            QStringLiteral("0,1"));
    }
};

KESTREL_TEST(TestCodeTableRefresh)
#include "TestCodeTableRefresh.moc"

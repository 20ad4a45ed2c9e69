/*
 * Checks how database files are made from SQL scripts: splitting a script into statements,
 * creating the tables and generators of both files, and what is left on disk when creation fails,
 * is repeated or runs twice at once. Most tests work on a TestDatabase, a file built for that test
 * and queried through value() and exec(). The Firebird environment is prepared once before the
 * first test, and the last test repeats the creation through a server. Expected rows such as notes
 * and taxes come from the scripts themselves, so a change to a script may need a change here.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestRegistry.h"

#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestDatabaseScript : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the environment is in place before a test
    // opens its first embedded database.
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void split_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("two statements")
            << QStringLiteral("CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);")
            << QStringList { QStringLiteral("CREATE TABLE A (X INTEGER)"),
                   QStringLiteral("INSERT INTO A VALUES (1)") };
        QTest::newRow("last without terminator") << QStringLiteral(
            "SELECT 1 FROM RDB$DATABASE") << QStringList { QStringLiteral("SELECT 1 FROM RDB$DATABASE") };
        QTest::newRow("semicolon in text") << QStringLiteral("INSERT INTO A VALUES ('a;b');")
                                           << QStringList { QStringLiteral("INSERT INTO A VALUES ('a;b')") };
        // The doubled quote closes and reopens the text, so the semicolon after "s" is still
        // inside it and the first split comes after the closing bracket.
        QTest::newRow("doubled quote in text")
            << QStringLiteral("INSERT INTO A VALUES ('it''s;');x;")
            << QStringList { QStringLiteral("INSERT INTO A VALUES ('it''s;')"), QStringLiteral("x") };
        // Semicolons inside either kind of comment do not split, and the closing comment does not
        // become a statement of its own.
        QTest::newRow("comments dropped") << QStringLiteral("-- a; comment\nA; /* b; */ B;\n-- end")
                                          << QStringList { QStringLiteral("A"), QStringLiteral("B") };
        // SET TERM is carried out by the splitter and is missing from the result. Between the two
        // lines "^" ends a statement, so the semicolon in the trigger body stays; the second line
        // is itself ended by "^", and "C;" is split by semicolon again.
        QTest::newRow("set term") << QStringLiteral(
            "SET TERM ^ ;\nCREATE TRIGGER T AS BEGIN X = 1; END^\nSET TERM ; ^\nC;")
                                  << QStringList { QStringLiteral("CREATE TRIGGER T AS BEGIN X = 1; END"),
                                         QStringLiteral("C") };
        // Pieces with nothing but white space are dropped, so no empty statement reaches the
        // engine.
        QTest::newRow("empty") << QStringLiteral(" ;; \n") << QStringList {};
    }
    void split()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(SplitSqlScript(script), statements);
    }

    void createsEveryTable_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("generators");
        // The names are in upper case because Firebird stores unquoted identifiers that way, and
        // the catalogue queries below compare them as stored.
        QTest::newRow("kstl.gdb") << QStringLiteral("kstl.gdb")
                                  << QStringList { QStringLiteral("HEADER_TABLE"),
                                         QStringLiteral("DETAILS_TABLE"), QStringLiteral("REC_HEADER_TABLE"),
                                         QStringLiteral("REC_DETAILS_TABLE"), QStringLiteral("COUNTRY_TABLE"),
                                         QStringLiteral("LANGAGE_TABLE"), QStringLiteral("ERROR_TABLE"),
                                         QStringLiteral("GOODSTYPE_TABLE"),
                                         QStringLiteral("HTTP_STATUS_TABLE"), QStringLiteral("LQCODE_TABLE"),
                                         QStringLiteral("LQRATE_TABLE"), QStringLiteral("LQINDIVIDUAL_TABLE"),
                                         QStringLiteral("PORT_TABLE"), QStringLiteral("SHIP_TABLE"),
                                         QStringLiteral("STATUS_TABLE"), QStringLiteral("UPDATE_TABLE"),
                                         QStringLiteral("NOTE_TABLE"), QStringLiteral("TRANS_TABLE"),
                                         QStringLiteral("PAGE_TABLE"), QStringLiteral("BUTTON_TABLE") }
                                  << QStringList { QStringLiteral("GEN_MASTER_SER"),
                                         QStringLiteral("GEN_SENDNO"), QStringLiteral("GEN_BUTTON_SER") };
        QTest::newRow("qn_goods.gdb") << QStringLiteral("qn_goods.gdb")
                                      << QStringList { QStringLiteral("GOODS_TABLE"),
                                             QStringLiteral("TAX_TABLE"), QStringLiteral("SEC_CAT_TABLE"),
                                             QStringLiteral("SEC_COLOR_TABLE"), QStringLiteral("SUPP_TABLE") }
                                      << QStringList { QStringLiteral("GEN_GOODS_SER") };
    }
    void createsEveryTable()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, generators);
        TestDatabase db(fileName);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(QFile::exists(db.path()));
        // The table name is the failure message, so a failed run tells which one is absent.
        for (const QString &table : tables)
            QVERIFY2(
                db.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                      { table })
                        .toInt()
                    == 1,
                qPrintable(table));
        for (const QString &generator : generators)
            QVERIFY2(
                db.value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                      { generator })
                        .toInt()
                    == 1,
                qPrintable(generator));
        QCOMPARE(db.value(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
            QStringLiteral("UTF8"));
        // Dialect 3 and forced writes are properties of the file, not of the connection, so they
        // are read back from the monitoring table.
        QCOMPARE(db.value(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 3);
        QCOMPARE(db.value(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(), 1);
    }

    void keysAndIndexes()
    {
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        // LIST joins the columns of an index into one string, so a two-column index is checked
        // with a single comparison.
        const QString segments = QStringLiteral(
            "SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = ?");
        QCOMPARE(kstl.value(segments, { QStringLiteral("DETAILS_IDX") }).toString(),
            QStringLiteral("MASTER_SER,DETAILS_SER"));
        // DETAILS_SER is given by the database.
        QVERIFY(kstl.exec(QStringLiteral("INSERT INTO DETAILS_TABLE (MASTER_SER, SERIAL, GOODSTYPE, "
                                         "GOODS_NAME, NUMBER, PRICE, REDUCED, LQINDIVIDUAL) "
                                         "VALUES (1, 1, '1', 'x', 1, 100, '0', '0')")));
        // The insert names no DETAILS_SER. A NULL would read as 0, so the test asks for more than
        // 0.
        QVERIFY(kstl.value(QStringLiteral("SELECT DETAILS_SER FROM DETAILS_TABLE")).toLongLong() > 0);
        // Nothing in this test inserts a note: the row has to come from the creation script.
        QCOMPARE(kstl.value(QStringLiteral("SELECT NOTE_NAME FROM NOTE_TABLE")).toString(),
            QStringLiteral("米軍関係者"));

        TestDatabase goods(QStringLiteral("qn_goods.gdb"));
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));
        QVERIFY(goods.exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4901234567894')")));
        // The insert gives just JAN_CODE, so the unit name read here is the one the database fills
        // in.
        QCOMPARE(goods.value(QStringLiteral("SELECT TRIM(GOODS_UNIT_NAME) FROM GOODS_TABLE")).toString(),
            QStringLiteral("個"));
        // Field positions count from 0, so 17 is the eighteenth column. Adding a column before it
        // in the script breaks this check.
        QCOMPARE(goods
                     .value(QStringLiteral("SELECT RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS WHERE "
                                           "RDB$RELATION_NAME = 'GOODS_TABLE' "
                                           "AND RDB$FIELD_NAME = 'GOODS_UNIT_NAME'"))
                     .toInt(),
            17);
        // This is the same JAN_CODE as in the first insert, so the database itself must refuse the
        // duplicate. The step depends on that earlier row.
        QVERIFY(!goods.exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4901234567894')")));
    }

    void unknownScriptRaises_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("other.sql");
        // The file name differs from the known one in case alone: whatever name DatabaseScriptFor
        // gives for it must be refused by DatabaseScriptText.
        QTest::newRow("not for a database file") << DatabaseScriptFor(QStringLiteral("KSTL.GDB"));
    }
    void unknownScriptRaises()
    {
        QFETCH(QString, name);
        QVERIFY_THROWS_EXCEPTION(AppError, DatabaseScriptText(name));
    }

    // The second statement creates table A again, so the failure comes after work has begun. The
    // error must quote the failing statement, and the partly built file must be gone.
    void failedScriptLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.gdb"));
        try {
            CreateDatabaseFromScript(path,
                QStringLiteral("CREATE TABLE A (X INTEGER);\nCREATE TABLE A (Y INTEGER);"),
                QStringLiteral("SYSDBA"), QString());
            // Reached when no exception came; without it a script that wrongly succeeds would skip
            // the check of the message.
            QFAIL("no error raised");
        } catch (const AppError &error) {
            QVERIFY(error.message().contains(QStringLiteral("CREATE TABLE A (Y INTEGER)")));
        }
        QVERIFY(!QFile::exists(path));
    }

    void existingFileIsNotOverwritten()
    {
        // The extra script puts in a marker row. Reading it back after the refused creation shows
        // that the old contents survived, not just that an error was raised.
        TestDatabase db(
            QStringLiteral("kstl.gdb"), QStringLiteral("INSERT INTO TRANS_TABLE VALUES ('ヤマト');"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY_THROWS_EXCEPTION(
            AppError, CreateFirebirdDatabase(db.path(), QStringLiteral("SYSDBA"), QString()));
        QCOMPARE(db.value(QStringLiteral("SELECT TRANS_NAME FROM TRANS_TABLE")).toString(),
            QStringLiteral("ヤマト"));
    }

    // Kestrel and Pantrix started at once on a new account both find the file missing: one file
    // comes of it, whole, and neither program fails.
    void twoProgramsMakeAMissingFileAtOnce()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/db/");
        QVERIFY(QDir().mkpath(folder));
        // Each thread writes to its own slot and the main thread reads them after waiting, so no
        // lock is needed.
        QStringList made[2];
        QString failed[2];
        QThread *makers[2];
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop changes it before the threads run;
            // the rest is captured by reference and must outlive them.
            makers[i] = QThread::create([&, i] {
                try {
                    made[i] = CreateMissingDatabaseFiles(
                        folder, { QStringLiteral("qn_goods.gdb") }, QStringLiteral("SYSDBA"), QString());
                } catch (const AppError &error) {
                    // The exception has to be caught inside the thread, since one that escaped it
                    // would end the whole test program.
                    failed[i] = error.message();
                }
            });
        }
        // Both threads exist before either starts, which brings the two attempts close together.
        for (QThread *maker : makers)
            maker->start();
        for (QThread *maker : makers) {
            QVERIFY(maker->wait(60000));
            delete maker;
        }
        QCOMPARE(failed[0] + failed[1], QString());
        // The two lists joined hold the name once: one caller reports the file as made, and the
        // other returns an empty list without an error.
        QCOMPARE(made[0] + made[1], QStringList { QStringLiteral("qn_goods.gdb") });
        // Hidden files are listed too, so a temporary or lock file left in the folder fails the
        // test.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("qn_goods.gdb") });
        // Stays -1 if the query fails, which cannot be mistaken for an empty table.
        int taxes = -1;
        {
            // The inner blocks end the query and then the connection object before removeDatabase,
            // because Qt warns about a connection still in use and breaks its queries.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("made"));
            db.setDatabaseName(folder + QStringLiteral("qn_goods.gdb"));
            db.setUserName(QStringLiteral("SYSDBA"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT COUNT(*) FROM TAX_TABLE")) && query.next())
                    taxes = query.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("made"));
        // The two tax rows come from the script, so the file was filled and not just created.
        QCOMPARE(taxes, 2);
    }

    void missingFolderMakesNothing_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("not mounted") << QStringLiteral("/nonexistent/kestrel/db/");
    }
    void missingFolderMakesNothing()
    {
        QFETCH(QString, folder);
        // An absent folder gives an empty list instead of an exception.
        QCOMPARE(CreateMissingDatabaseFiles(
                     folder, { QStringLiteral("kstl.gdb") }, QStringLiteral("SYSDBA"), QString()),
            QStringList());
        // The missing folder must not be created on the way: a path whose disk is not mounted
        // would otherwise be filled with new, empty databases.
        if (!folder.isEmpty())
            QVERIFY(!QFileInfo::exists(folder));
    }

    void onServer()
    {
        // Declared before the database so that it is destroyed after it, and the connection closes
        // while the server still exists.
        TestFirebirdServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        TestDatabase db(
            server, QStringLiteral("kstl.gdb"), QStringLiteral("INSERT INTO TRANS_TABLE VALUES ('佐川');"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The host prefix shows that the connection goes over the network and not to the embedded
        // engine.
        QVERIFY(db.databaseName().startsWith(QStringLiteral("127.0.0.1/")));
        QCOMPARE(db.value(QStringLiteral("SELECT TRANS_NAME FROM TRANS_TABLE")).toString(),
            QStringLiteral("佐川"));
    }
};

KESTREL_TEST(TestDatabaseScript)
#include "TestDatabaseScript.moc"

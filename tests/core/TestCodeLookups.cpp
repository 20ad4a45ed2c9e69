/*
 * Looks up names for codes in a sample Firebird database that is opened once for the whole class.
 * A row of the lookup table is asked through the method for its kind of code and then through
 * namesOf, alone and between two other requests, so both routes have to give the same name.
 * Further slots cover a closed connection, a database that cannot be opened, and the retired
 * status codes, which are asked without a connection. The slots share one named connection, so a
 * slot that closes it must leave it usable for the next.
 */
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestRegistry.h"

#include "core/CodeLookups.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"

#include <QTest>
#include <memory>

class TestCodeLookups : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalSampleDatabase> m_db;

private slots:
    void initTestCase()
    {
        // Comes before the database is opened, because an embedded engine takes its settings from
        // the process environment when it starts.
        PrepareEmbeddedFirebirdEnv();
        m_db = std::make_unique<LocalSampleDatabase>();
        // Puts the database's own error text in the test log. When initTestCase fails, Qt Test
        // does not run the other slots.
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
    }
    // Runs after the last slot, since the connection and the sample's folder are needed until
    // then.
    void cleanupTestCase() { m_db.reset(); }

    void lookup_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("country: name and code") << "country"
                                                << "JPN"
                                                << "日本[JPN]";
        QTest::newRow("country: exact case") << "country"
                                             << "jpn"
                                             << "";
        QTest::newRow("country: part of a code") << "country"
                                                 << "JP"
                                                 << "";
        // Comparison in SQL commonly ignores trailing blanks, so a plain equality in the statement
        // could find JPN here. The lookup has to treat the blank as part of the code.
        QTest::newRow("country: blank after the code") << "country"
                                                       << "JPN "
                                                       << "";
        QTest::newRow("country: unknown") << "country"
                                          << "XXX"
                                          << "";
        QTest::newRow("country: empty") << "country"
                                        << ""
                                        << "";
        QTest::newRow("status: in use") << "status"
                                        << "11"
                                        << "短期滞在";
        // A retired code still gets its name from the table. CheckOldStatusName knows this one
        // too, but returns nothing for 11, which is in use.
        QTest::newRow("status: retired, still in the table") << "status"
                                                             << "85"
                                                             << "永住者の配偶者等";
        QTest::newRow("status: one digit") << "status"
                                           << "1"
                                           << "";
        QTest::newRow("status: unknown") << "status"
                                         << "12"
                                         << "";
        QTest::newRow("port") << "port"
                              << "NRT"
                              << "成田国際空港";
        QTest::newRow("port: lower case") << "port"
                                          << "nrt"
                                          << "";
        QTest::newRow("ship: stored with trailing blanks") << "ship"
                                                           << "DP1"
                                                           << "ダイヤモンド・プリンセス";
        // Blanks are forgiven on the stored side only: DP1 finds the ship above, while the same
        // code asked with two blanks does not.
        QTest::newRow("ship: given with trailing blanks") << "ship"
                                                          << "DP1  "
                                                          << "";
        QTest::newRow("ship") << "ship"
                              << "QE2"
                              << "クイーン・エリザベス";
        QTest::newRow("ship: unknown") << "ship"
                                       << "QE3"
                                       << "";
        QTest::newRow("liquor code") << "lqcode"
                                     << "011"
                                     << "ビール";
        // Codes are text, not numbers: 011 is found above, and without its leading zero it is
        // another code.
        QTest::newRow("liquor code: unknown") << "lqcode"
                                              << "11"
                                              << "";
    }
    void lookup()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, name);
        // The false keeps Qt from opening the connection here, which leaves that to the lookup.
        const CodeLookups lookups(QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false));
        QString found;
        // This start value holds for the last branch, so a table name that matches none of the
        // four comparisons is treated as a liquor code.
        CodeLookups::Table kind = CodeLookups::Table::LqCode;
        if (table == QLatin1String("country")) {
            found = lookups.CountryNameLookup(code);
            kind = CodeLookups::Table::Country;
        } else if (table == QLatin1String("status")) {
            found = lookups.StatusNameLookup(code);
            kind = CodeLookups::Table::Status;
        } else if (table == QLatin1String("port")) {
            found = lookups.PortNameLookup(code);
            kind = CodeLookups::Table::Port;
        } else if (table == QLatin1String("ship")) {
            found = lookups.ShipNameLookup(code);
            kind = CodeLookups::Table::Ship;
        } else {
            found = lookups.lqCodeNameLookup(code);
        }
        QCOMPARE(found, name);
        // The same answer when the rows are brought by one statement for several codes.
        QCOMPARE(lookups.namesOf({ { kind, code } }), QStringList { name });
        // The answers must come in the order of the requests, and an unknown code must keep its
        // place as an empty name. For XXX the list is the name of JPN, an empty string and the
        // name of status 11. The row for JPN itself also asks one code twice. The parentheses
        // around the expected list stop the macro from splitting it at its commas.
        QCOMPARE(lookups.namesOf({ { CodeLookups::Table::Country, QStringLiteral("JPN") }, { kind, code },
                     { CodeLookups::Table::Status, QStringLiteral("11") } }),
            (QStringList { QStringLiteral("日本[JPN]"), name, QStringLiteral("短期滞在") }));
    }

    void namesOfEdgeRequests()
    {
        const CodeLookups lookups(QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false));
        // No requests give an empty list. In the next call the code of 41 letters gets an empty
        // name instead of an error, and the repeated port is answered in both places.
        QVERIFY(lookups.namesOf({}).isEmpty());
        // A code wider than any code column, and the same code asked twice.
        QCOMPARE(lookups.namesOf({ { CodeLookups::Table::Ship, QString(41, u'A') },
                     { CodeLookups::Table::Port, QStringLiteral("NRT") },
                     { CodeLookups::Table::Port, QStringLiteral("NRT") } }),
            (QStringList { QString(), QStringLiteral("成田国際空港"), QStringLiteral("成田国際空港") }));
    }

    void reopensADeadConnection()
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("kstlIBDb1"), false);
        // Copies of a QSqlDatabase share one connection, so this closes it for the lookup as well,
        // and the reopening done there shows in db afterwards.
        db.close();
        QCOMPARE(CodeLookups(db).CountryNameLookup(QStringLiteral("DEU")), QStringLiteral("ドイツ[DEU]"));
        QVERIFY(db.isOpen());
    }

    void databaseErrorGoesToTheCaller()
    {
        // A connection name of its own keeps the failure away from the one the other slots use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("missing"));
        db.setDatabaseName(m_db->file().folder() + QStringLiteral("none.gdb"));
        db.setUserName(QStringLiteral("SYSDBA"));
        // The message is compared only inside the catch block, so without this flag a lookup that
        // threw nothing would pass.
        bool raised = false;
        try {
            CodeLookups(db).StatusNameLookup(QStringLiteral("11"));
        } catch (const AppError &error) {
            raised = true;
            QCOMPARE(error.message(),
                QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        }
        QVERIFY(raised);
        // Qt expects no QSqlDatabase object to hold a connection that is being removed, so db is
        // emptied first. The temporary CodeLookups is gone by then.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("missing"));
    }

    void oldStatusName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("85") << "85"
                            << "永住者の配偶者等";
        QTest::newRow("21") << "21"
                            << "芸術";
        QTest::newRow("54") << "54"
                            << "特定活動";
        QTest::newRow("in use") << "11"
                                << "";
        // The code must match exactly: 21 has a name, but 21 with a blank behind it has none.
        QTest::newRow("with a blank") << "21 "
                                      << "";
        QTest::newRow("one digit") << "2"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void oldStatusName()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(CodeLookups::CheckOldStatusName(code), name);
    }

    void thirteenRetiredCodes()
    {
        QStringList retired;
        for (int n = 0; n < 100; ++n) {
            // Pads to two digits, so 5 is asked as 05 and the loop covers 00 to 99.
            const QString code = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            if (!CodeLookups::CheckOldStatusName(code).isEmpty())
                retired << code;
        }
        // The loop runs upwards, so the codes come out sorted. A code added to the retired ones or
        // dropped from them changes this string, even if no row above names it.
        QCOMPARE(retired.join(QLatin1Char(',')), QStringLiteral("21,24,27,31,34,37,41,44,47,51,54,81,85"));
    }
};

KESTREL_TEST(TestCodeLookups)
#include "TestCodeLookups.moc"

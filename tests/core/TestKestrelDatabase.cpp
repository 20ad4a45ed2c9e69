/*
 * Tests how KestrelDatabase turns connection settings into database names and accounts, opens the
 * connections, and reports the result. The plan tests look at planFor alone; the others call
 * connectAll on fresh embedded files, on existing files made by TestDatabase, or on a
 * TestFirebirdServer, and then read the ConnectOutcome and the connections. A successful connect
 * leaves Local1 open and Local2 closed until it is used, and opens Goods except in headquarters
 * mode. Failures of connectAll come back as an outcome with a message, while planFor and
 * checkConnect throw AppError. Several tests share the default database folder, so their order
 * matters.
 */
#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestRegistry.h"

#include "core/CycleConnection.h"
#include "core/GoodsLineRules.h"
#include "core/KestrelDatabase.h"
#include "core/PurchaseRecordStore.h"
#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"
#include "shared/LiquorTaxBand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder whose files the first connect makes, kept until the process ends: the engine still
// knows a file after its last detach and must find it at its shutdown.
QString seedFolder()
{
    // This lies below the default database folder, which firstStartCreatesBothFiles deletes as a
    // whole. mkpath also succeeds when the folder is there already, so the data rows can call this
    // one after another and share the same two files.
    const QString folder = DefaultDatabaseFolder() + QStringLiteral("/seeded/");
    QDir().mkpath(folder);
    return folder;
}

// Firebird keeps a row for each index in RDB$INDICES and stores unquoted names in upper case,
// hence the spelling of the literal. The count is 1 when the file has the index and 0 when it has
// not.
const QString kWaitingIndexCount
    = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'HEADER_WAITING_IDX'");

} // namespace

// Qt Test runs the slots in the order they are declared and calls a test once for each row of the
// slot with the same name and _data. Tests that touch the default folder depend on that order.
class TestKestrelDatabase : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. Some tests give KestrelDatabase a callback that does
    // nothing or only counts, so the embedded engine's environment has to be in place by then.
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void plan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("user");
        // The server folder as the plan returns it, which is not the same as the setting: other-PC
        // mode adds a separator, the other modes hand the setting back unchanged.
        QTest::addColumn<QString>("shownServerFolder");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("sendLog");
        QTest::newRow("main PC") << int(DbMode::MainPc) << QStringLiteral("/srv/shopdata/")
                                 << QStringLiteral("/srv/shopdata/kstl.gdb")
                                 << QStringLiteral("/srv/shopdata/qn_goods.gdb") << QStringLiteral("PARENT")
                                 << QStringLiteral("mainpc:/x")
                                 << QStringLiteral("Kestrel  build:2.0.1.7 [登録モード]") << true << true;
        // Expects the same two paths as the row above, although the folder lacks its final slash.
        // Together the rows show that a separator is added when it is missing and not doubled when
        // it is there.
        QTest::newRow("main PC folder without separator")
            << int(DbMode::MainPc) << QStringLiteral("/srv/shopdata")
            << QStringLiteral("/srv/shopdata/kstl.gdb") << QStringLiteral("/srv/shopdata/qn_goods.gdb")
            << QStringLiteral("PARENT") << QStringLiteral("mainpc:/x")
            << QStringLiteral("Kestrel  build:2.0.1.7 [登録モード]") << true << true;
        // The setting is "mainpc:/srv/shopdata"; with the slash added it becomes the shown folder,
        // and the file names follow it directly. Sending stays enabled on this PC but the send log
        // does not, which sets it apart from the main PC.
        QTest::newRow("other PC adds the separator")
            << int(DbMode::OtherPc) << QString() << QStringLiteral("mainpc:/srv/shopdata/kstl.gdb")
            << QStringLiteral("mainpc:/srv/shopdata/qn_goods.gdb") << QStringLiteral("PARENT")
            << QStringLiteral("mainpc:/srv/shopdata/")
            << QStringLiteral("Kestrel  build:2.0.1.7 [登録モード　子]") << true << false;
        // The database name is built from the server, ":KSTL_" and the data ID, so "hqserver/3050"
        // and "123" give "hqserver/3050:KSTL_123". There is no goods database in this mode, hence
        // the empty name, and both send flags are off.
        QTest::newRow("headquarters")
            << int(DbMode::HqBrowse) << QString() << QStringLiteral("hqserver/3050:KSTL_123") << QString()
            << QStringLiteral("HQUSER") << QStringLiteral("mainpc:/x")
            << QStringLiteral("Kestrel  build:2.0.1.7 [本部閲覧モード]") << false << false;
    }
    void plan()
    {
        QFETCH(int, mode);
        QFETCH(QString, folder);
        QFETCH(QString, local);
        QFETCH(QString, goods);
        QFETCH(QString, user);
        QFETCH(QString, shownServerFolder);
        QFETCH(QString, caption);
        QFETCH(bool, send);
        QFETCH(bool, sendLog);
        DatabaseConnectionSettings settings;
        settings.mode = DbMode(mode);
        settings.localFolder = folder;
        // Only the other-PC row uses this folder to build paths. The remaining modes get a
        // different value, so a path wrongly taken from it would show up in the comparison.
        settings.serverFolder = mode == int(DbMode::OtherPc) ? QStringLiteral("mainpc:/srv/shopdata")
                                                             : QStringLiteral("mainpc:/x");
        settings.browseServer = QStringLiteral("hqserver/3050");
        settings.dataDbId = QStringLiteral("123");
        settings.parentUser = QStringLiteral("PARENT");
        settings.parentPassword = QStringLiteral("pp");
        settings.hqUser = QStringLiteral("HQUSER");
        settings.hqPassword = QStringLiteral("hp");
        const ConnectionPlan plan = KestrelDatabase::planFor(settings);
        QCOMPARE(plan.local.databaseName, local);
        QCOMPARE(plan.goods.databaseName, goods);
        QCOMPARE(plan.local.user, user);
        // The two accounts have different passwords, so a plan that pairs one account's user with
        // the other's password fails here.
        QCOMPARE(plan.local.password,
            user == QLatin1String("PARENT") ? QStringLiteral("pp") : QStringLiteral("hp"));
        QCOMPARE(plan.serverFolder, shownServerFolder);
        QCOMPARE(plan.caption(QStringLiteral("2.0.1.7")), caption);
        QCOMPARE(plan.sendEnabled, send);
        QCOMPARE(plan.sendLogEnabled, sendLog);
        QVERIFY(plan.appliesToWindow);
    }

    void noModeOpensNothing()
    {
        // Default settings carry no mode. Such a connect fails silently: even with announce set
        // there is no message, and appliesToWindow stays false so that the window is left as it
        // was.
        KestrelDatabase database([] {});
        const ConnectOutcome outcome = database.connectAll({}, true);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.message.isEmpty());
        QVERIFY(!outcome.plan.appliesToWindow);
        QVERIFY(!database.database(KestrelDatabase::Connection::Local1).isOpen());
    }

    // The ID becomes part of the database name after "KSTL_", where a colon or a slash could
    // change which server or file the name means. The full-width row matters because Unicode
    // counts those characters as digits too; a general digit test would let them through, so the
    // rule has to be about ASCII.
    void dataIdOnlyLettersDigitsUnderscore_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digits") << QStringLiteral("123") << true;
        QTest::newRow("letters and underscore") << QStringLiteral("Shop_01") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("path") << QStringLiteral("1/../../etc/x") << false;
        QTest::newRow("colon") << QStringLiteral("1:/tmp/x") << false;
        QTest::newRow("space") << QStringLiteral("12 3") << false;
        QTest::newRow("full-width digits") << QStringLiteral("１２３") << false;
        QTest::newRow("quote") << QStringLiteral("1'") << false;
    }
    void dataIdOnlyLettersDigitsUnderscore()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        DatabaseConnectionSettings settings;
        settings.mode = DbMode::HqBrowse;
        settings.browseServer = QStringLiteral("127.0.0.1/1");
        settings.dataDbId = id;
        // An accepted ID is checked in the plan only. No connection is tried, so these rows need
        // no server.
        if (accepted) {
            QCOMPARE(KestrelDatabase::planFor(settings).local.databaseName,
                QStringLiteral("127.0.0.1/1:KSTL_") + id);
            return;
        }
        // The same refusal is seen from both sides: planFor throws, and connectAll turns the
        // exception into a failed outcome with a warning whose first line is the general heading.
        QVERIFY_THROWS_EXCEPTION(AppError, KestrelDatabase::planFor(settings));
        KestrelDatabase database([] {});
        const ConnectOutcome outcome = database.connectAll(settings, false);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.warning);
        QVERIFY(outcome.message.startsWith(QStringLiteral("データベースに接続できませんでした。\r\n")));
    }

    void emptyFieldIsRefusedBeforeAnyConnect_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("field");
        QTest::newRow("main PC folder") << int(DbMode::MainPc) << QStringLiteral("「データベースフォルダ」");
        QTest::newRow("main PC's database from another PC")
            << int(DbMode::OtherPc) << QStringLiteral("「親PCのデータベース」");
        QTest::newRow("headquarters server") << int(DbMode::HqBrowse) << QStringLiteral("「本部サーバー」");
    }
    void emptyFieldIsRefusedBeforeAnyConnect()
    {
        QFETCH(int, mode);
        QFETCH(QString, field);
        DatabaseConnectionSettings settings;
        settings.mode = DbMode(mode);
        // Two spaces rather than an empty string: a folder of blanks must count as not filled in.
        // The server folder and the headquarters server are left unset for the other two rows.
        settings.localFolder = QStringLiteral("  ");
        // Filled in so that the headquarters row is refused for its missing server and not for its
        // data ID.
        settings.dataDbId = QStringLiteral("123");
        int prepared = 0;
        KestrelDatabase database([&prepared] { ++prepared; });
        const ConnectOutcome outcome = database.connectAll(settings, true);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.warning);
        QVERIFY2(outcome.message.startsWith(QStringLiteral("データベースに接続できませんでした。\r\n") + field
                     + QStringLiteral("が入力されていません。")),
            qPrintable(outcome.message));
        // Nothing was formed: no "/kstl.gdb" was tried and the window keeps its fields and caption.
        QVERIFY(!outcome.plan.appliesToWindow);
        QVERIFY(outcome.plan.serverFolder.isEmpty());
        // Even the database names must still be empty, which shows that the refusal comes before
        // the connections are set up and not merely before they are opened.
        for (auto which : { KestrelDatabase::Connection::Local1, KestrelDatabase::Connection::Goods }) {
            QVERIFY(database.database(which).databaseName().isEmpty());
            QVERIFY(!database.database(which).isOpen());
        }
    }

    // Each row lists pieces that the message must contain: what could not be reached and the name
    // of the settings field to look at. Main-PC and other-PC messages name the file and its
    // folder, the headquarters message names the server and the database.
    void failedConnectSaysWhatToCheck_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("main PC") << int(DbMode::MainPc)
                                 << QStringList { QStringLiteral("「kstl.gdb」"),
                                        QStringLiteral("/missing/DB/"),
                                        QStringLiteral("「データベースフォルダ」") };
        QTest::newRow("other PC") << int(DbMode::OtherPc)
                                  << QStringList { QStringLiteral("「kstl.gdb」"),
                                         QStringLiteral("「127.0.0.1/1:/shop/DB/」"),
                                         QStringLiteral("親PCが起動して"),
                                         QStringLiteral("「親PCのデータベース」") };
        QTest::newRow("headquarters") << int(DbMode::HqBrowse)
                                      << QStringList { QStringLiteral("「127.0.0.1/1」"),
                                             QStringLiteral("「KSTL_123」"), QStringLiteral("「データID」") };
    }
    void failedConnectSaysWhatToCheck()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, named);
        QTemporaryDir dir;
        DatabaseConnectionSettings settings;
        settings.mode = DbMode(mode);
        settings.localFolder = QStringLiteral("/missing/DB/");
        // Firebird reads this as host/port:path. Port 1 is one where no database server is
        // expected, so the connect should be refused at once. The final slash is left out here,
        // yet the message must show the folder with it, as the plan holds it.
        settings.serverFolder = QStringLiteral("127.0.0.1/1:/shop/DB");
        settings.browseServer = QStringLiteral("127.0.0.1/1");
        settings.dataDbId = QStringLiteral("123");
        settings.parentUser = QStringLiteral("SYSDBA");
        settings.hqUser = QStringLiteral("SYSDBA");
        KestrelDatabase database([] {});
        const ConnectOutcome outcome = database.connectAll(settings, false);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.warning);
        // The message is a list of lines parted by CR LF, with the heading first and the detail
        // last. The label "詳細：" is three characters long, so the size check below, more than 4,
        // asks for at least two characters of driver text after it.
        const QStringList lines = outcome.message.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("データベースに接続できませんでした。"));
        for (const QString &part : named)
            QVERIFY2(
                outcome.message.contains(part), qPrintable(part + QStringLiteral(" in ") + outcome.message));
        // The driver's own words come last, as the detail.
        QVERIFY2(lines.constLast().startsWith(QStringLiteral("詳細：")) && lines.constLast().size() > 4,
            qPrintable(outcome.message));
    }

    // Announcing changes only the message of a successful connect: the settings button reports it,
    // the start-up says nothing. The files are made in both cases.
    void firstStartCreatesBothFiles_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<QString>("message");
        QTest::newRow("settings button") << true << QStringLiteral("データベースに接続しました。");
        QTest::newRow("start-up") << false << QString();
    }
    void firstStartCreatesBothFiles()
    {
        QFETCH(bool, announce);
        QFETCH(QString, message);
        const QString folder = DefaultDatabaseFolder() + QLatin1Char('/');
        QFile::remove(folder + QStringLiteral("kstl.gdb"));
        QFile::remove(folder + QStringLiteral("qn_goods.gdb"));
        // The folder goes too, so the connect has to make it along with the files. This also
        // deletes everything below it, including the folder of seedFolder(). The test therefore
        // has to stay ahead of those using that folder, whose files the engine must still find at
        // its shutdown.
        QDir(folder).removeRecursively();
        int prepared = 0;
        // Counts the calls and does the real preparation as well, because this test opens embedded
        // files. One connectAll must call it once, though it opens two databases.
        KestrelDatabase database([&prepared] {
            ++prepared;
            PrepareEmbeddedFirebirdEnv();
        });
        const ConnectOutcome outcome = database.connectAll(MainPcSettings(folder), announce);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        QCOMPARE(outcome.message, message);
        QVERIFY(!outcome.warning);
        QVERIFY(outcome.noteListEnabled);
        QCOMPARE(prepared, 1);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("kstl.gdb")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("qn_goods.gdb")));
        for (auto which : { KestrelDatabase::Connection::Local1, KestrelDatabase::Connection::Goods })
            QVERIFY(database.database(which).isOpen());
        // The second local connection has the same name and account and stays closed until used.
        QVERIFY(!database.database(KestrelDatabase::Connection::Local2).isOpen());
        // Local2 gets its name during the connect even though it is not opened, so that a later
        // user can open it without knowing the settings.
        QCOMPARE(database.database(KestrelDatabase::Connection::Local2).databaseName(),
            database.database(KestrelDatabase::Connection::Local1).databaseName());
        {
            // The inner block ends the queries before connectAll is called again, since a live
            // query would still hold on to a connection that is about to be set up anew. The two
            // tax rows were not inserted here: they show that the new file comes with its contents
            // and not just its tables.
            QSqlQuery query(database.database(KestrelDatabase::Connection::Goods));
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM TAX_TABLE")) && query.next());
            QCOMPARE(query.value(0).toInt(), 2);
            // The files are there now; connecting again keeps their rows.
            QSqlQuery insert(database.database(KestrelDatabase::Connection::Local1));
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO TRANS_TABLE VALUES ('ヤマト運輸')")));
        }
        // Connecting to files that exist must not run the creation again. If it did, the row
        // inserted above would be gone and the count below would be 0 instead of 1.
        QVERIFY(database.connectAll(MainPcSettings(folder), false).connected);
        {
            // CycleConnection opens Local2 for as long as the object lives and closes it at the
            // end of the block, which the check after the block confirms. Because it is a separate
            // connection, it sees the inserted row only if the insert was committed.
            const CycleConnection second(KestrelDatabase::kLocal2);
            QVERIFY2(second.isOpen(), qPrintable(second.error()));
            QSqlQuery count(second.database());
            QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM TRANS_TABLE")) && count.next());
            QCOMPARE(count.value(0).toInt(), 1);
        }
        QVERIFY(!database.database(KestrelDatabase::Connection::Local2).isOpen());
    }

    // What a new shop's file holds before the first code refresh: the codes a sale needs.
    void freshFileHoldsTheSeedCodes_data()
    {
        QTest::addColumn<QString>("select");
        // A QVariant lets counts and names share one column. The test compares both sides as
        // strings, so the number 249 matches a count whatever integer type the driver returns.
        QTest::addColumn<QVariant>("expected");
        // Takes the statement as UTF-8 bytes and decodes it here, because some of them contain
        // Japanese port types. Going through QLatin1String would garble those and the counts would
        // come out as 0.
        const auto row = [](const char *name, const char *select, const QVariant &expected) {
            QTest::newRow(name) << QString::fromUtf8(select) << expected;
        };
        row("countries", "select count(*) from COUNTRY_TABLE", 249);
        row("statuses", "select count(*) from STATUS_TABLE", 19);
        row("airports", "select count(*) from PORT_TABLE where PORT_TYPE = '空港'", 33);
        row("sea ports", "select count(*) from PORT_TABLE where PORT_TYPE = '海港'", 17);
        row("Narita", "select PORT_NAME || '/' || PORT_PREF from PORT_TABLE where PORT_CODE = 'NRT'",
            QStringLiteral("成田国際空港/千葉県"));
        row("Kansai", "select PORT_NAME || '/' || PORT_TYPE from PORT_TABLE where PORT_CODE = 'KIX'",
            QStringLiteral("関西国際空港/空港"));
        row("Yokohama", "select PORT_NAME || '/' || PORT_TYPE from PORT_TABLE where PORT_CODE = 'YOK'",
            QStringLiteral("横浜港/海港"));
        // The inner select gives one row for each code that occurs more than once, so 0 means the
        // codes are unique. If NRT stood in the table both as an airport and as a sea port, the
        // count would be 1.
        row("one place a code",
            "select count(*) from (select PORT_CODE from PORT_TABLE group by PORT_CODE "
            "having count(*) > 1)",
            0);
        row("liquor items", "select count(*) from LQCODE_TABLE", 17);
        row("shochu", "select LQCODE_NAME from LQCODE_TABLE where LQCODE_CODE = '004'",
            QStringLiteral("単式蒸留焼酎"));
        // Counts the items without a single rate row. Such an item would leave the rate
        // computation below with no bands to work on.
        row("every item has rates",
            "select count(*) from LQCODE_TABLE C where not exists "
            "(select 1 from LQRATE_TABLE R where R.LQCODE_CODE = C.LQCODE_CODE)",
            0);
        // One distinct date in the whole table. The rate test relies on this when it reads the
        // date of just one row.
        row("rates dated", "select count(distinct LQTAX_DATA_DATE) from LQRATE_TABLE", 1);
        row("accepted", "select HTTP_STATUS_MESS from HTTP_STATUS_TABLE where HTTP_STATUS_CODE = '201'",
            QStringLiteral("受付済み"));
        row("too many requests",
            "select HTTP_STATUS_MESS from HTTP_STATUS_TABLE where HTTP_STATUS_CODE = '429'",
            QStringLiteral("リクエストエラー（再送信待ち）"));
        // Nothing here knows the agency's error texts or the ships: those tables stay empty.
        row("no error texts", "select count(*) from ERROR_TABLE", 0);
        row("no ships", "select count(*) from SHIP_TABLE", 0);
    }
    void freshFileHoldsTheSeedCodes()
    {
        QFETCH(QString, select);
        QFETCH(QVariant, expected);
        // Each row makes its own KestrelDatabase on the shared folder. The first connect creates
        // the files and the later ones find them, so a statement added here must only read, or the
        // rows after it would see changed data.
        KestrelDatabase database(&PrepareEmbeddedFirebirdEnv);
        const ConnectOutcome outcome = database.connectAll(MainPcSettings(seedFolder()), false);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        QSqlQuery query(database.database(KestrelDatabase::Connection::Local1));
        QVERIFY2(query.exec(select) && query.next(), qPrintable(select));
        QCOMPARE(query.value(0).toString(), expected.toString());
    }

    // The rate the goods line computes from the seed's bands on the date they apply from.
    void freshFileComputesLiquorRates_data()
    {
        QTest::addColumn<QString>("code");
        // Alcohol content in tenths of a percent, so that it stays a whole number: 20.9% is 209.
        QTest::addColumn<int>("alcoholTenths");
        QTest::addColumn<qint64>("rate");
        QTest::newRow("beer 5%") << "006" << 50 << qint64(155000);
        QTest::newRow("sake 15%") << "001" << 150 << qint64(100000);
        // The expected rate is 200000 and not 209000: the part of a percent above 20 does not
        // count. With 25% and 250000 in the next row this comes to 10000 for each full percent.
        QTest::newRow("shochu 20.9%, below the step") << "004" << 209 << qint64(200000);
        QTest::newRow("shochu 25%") << "004" << 250 << qint64(250000);
        QTest::newRow("whisky 43%") << "009" << 430 << qint64(430000);
        QTest::newRow("liqueur 12%") << "015" << 120 << qint64(120000);
        QTest::newRow("liqueur 14%") << "015" << 140 << qint64(140000);
    }
    void freshFileComputesLiquorRates()
    {
        QFETCH(QString, code);
        QFETCH(int, alcoholTenths);
        QFETCH(qint64, rate);
        KestrelDatabase database(&PrepareEmbeddedFirebirdEnv);
        QVERIFY(database.connectAll(MainPcSettings(seedFolder()), false).connected);
        const QSqlDatabase db = database.database(KestrelDatabase::Connection::Local1);
        // Joins the two halves under test: the bands are read from the seeded file for one liquor
        // code, and the pure rule picks from them by the alcohol content. A mistake in either the
        // seed or the rule changes the result.
        const auto computed = GoodsLineRules::liquorRate(ReadLiquorTaxBands(db, code), alcoholTenths);
        QCOMPARE(computed.outcome, GoodsLineRules::LiquorRate::Outcome::Computed);
        QCOMPARE(computed.rate, rate);
        QSqlQuery date(db);
        // "first 1" without an order may return whichever row the engine likes. That is enough
        // because all rate rows carry the same date.
        QVERIFY(date.exec(QStringLiteral("select first 1 LQTAX_DATA_DATE from LQRATE_TABLE")) && date.next());
        QCOMPARE(date.value(0).toDate(), QDate(2026, 10, 1));
    }

    void missingConfiguredFolderIsNotCreated()
    {
        QTemporaryDir dir;
        // The temporary folder exists but the two levels below it do not. Unlike the default
        // folder, which the connect makes when it is missing, a folder the user configured must be
        // left alone; making it would start an empty database in place of one that is merely out
        // of reach at the moment.
        const QString folder = dir.filePath(QStringLiteral("unmounted/DB/"));
        KestrelDatabase database;
        const ConnectOutcome outcome = database.connectAll(MainPcSettings(folder), true);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.warning);
        QVERIFY(outcome.message.startsWith(QStringLiteral("データベースに接続できませんでした。\r\n")));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The callback that prepares the embedded engine belongs to main-PC mode without a server.
    // With noEmbMode set, the same mode and folder must connect without calling it.
    void embeddedEnvironmentOnlyWithoutServer_data()
    {
        QTest::addColumn<bool>("noEmbMode");
        QTest::addColumn<int>("prepared");
        QTest::newRow("embedded") << false << 1;
        QTest::newRow("normal server") << true << 0;
    }
    void embeddedEnvironmentOnlyWithoutServer()
    {
        QFETCH(bool, noEmbMode);
        QFETCH(int, prepared);
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        // Put into the folder of the first file, since main-PC settings name a single folder in
        // which both files are looked for.
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));
        int calls = 0;
        KestrelDatabase database([&calls] { ++calls; });
        DatabaseConnectionSettings settings = MainPcSettings(kstl.folder());
        settings.noEmbMode = noEmbMode;
        // The outcome is not looked at: this test is about the number of callback calls, and the
        // callback here only counts.
        database.connectAll(settings, false);
        QCOMPARE(calls, prepared);
    }

    // The note list depends on one table that a file may lack. This test builds such a file by
    // cutting the table out of the normal script, connects, then adds the table and connects
    // again.
    void noteListFollowsNoteTable()
    {
        QString script = TestDatabase::scriptText(QStringLiteral("kstl.sql"));
        const qsizetype start = script.indexOf(QStringLiteral("CREATE TABLE note_table"));
        const qsizetype end = script.indexOf(QStringLiteral("'米軍関係者');"));
        // indexOf returns -1 when the text is not found, so a changed script stops the test here
        // instead of letting remove cut out the wrong part.
        QVERIFY(start > 0 && end > start);
        // The second position is where the last literal begins, so its length is added to take the
        // literal out as well. It has 9 characters: with a start of 100 and an end of 300, 209
        // characters go.
        script.remove(start, end + int(QStringLiteral("'米軍関係者');").size()) - start);
        TestDatabase kstl(QStringLiteral("kstl.gdb"), TestDatabase::Options { {}, {}, script, nullptr });
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        KestrelDatabase database;
        ConnectOutcome outcome = database.connectAll(MainPcSettings(kstl.folder()), false);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        // A missing note table is no reason to fail: the connect succeeds and only this flag tells
        // the window to do without the list.
        QVERIFY(!outcome.noteListEnabled);
        QVERIFY(kstl.exec(
            QStringLiteral("CREATE TABLE note_table (note_name varchar(80) not null primary key);")));
        // The flag is worked out anew at each connect. The table has just been created and holds
        // no rows, so its existence alone decides.
        outcome = database.connectAll(MainPcSettings(kstl.folder()), false);
        QVERIFY(outcome.noteListEnabled);
    }

    void olderFileGetsTheWaitingIndexOnce()
    {
        TestDatabase kstl(QStringLiteral("kstl.gdb"),
            TestDatabase::Options { {}, {}, KstlScriptWithoutWaitingIndex(), nullptr });
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        KestrelDatabase database;
        // The first round adds the index to a file made without it; the second finds it there.
        // Trying to create it again would be an error in Firebird, so both rounds must connect
        // without a message and leave the count at 1.
        for (int connect = 0; connect < 2; ++connect) {
            const ConnectOutcome outcome = database.connectAll(MainPcSettings(kstl.folder()), false);
            QVERIFY2(outcome.connected, qPrintable(outcome.message));
            QVERIFY(outcome.message.isEmpty());
            QCOMPARE(kstl.value(kWaitingIndexCount).toInt(), 1);
        }
    }

    void probeReopensClosedConnection()
    {
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));
        KestrelDatabase database;
        QVERIFY(database.connectAll(MainPcSettings(kstl.folder()), false).connected);
        // Closed by hand, so the test does not depend on how connectAll leaves Local2.
        // checkConnect must reopen it and, unlike CycleConnection, leave it open.
        database.database(KestrelDatabase::Connection::Local2).close();
        database.checkConnect(KestrelDatabase::Connection::Local2);
        QVERIFY(database.database(KestrelDatabase::Connection::Local2).isOpen());
        // A file that went away cannot be reopened.
        database.database(KestrelDatabase::Connection::Goods).close();
        QVERIFY(QFile::remove(goods.path()));
        try {
            // Written as try and catch rather than with the macro because the text is compared
            // too. If checkConnect returned normally, QFAIL would fail the test on the next line.
            // The user gets this fixed sentence and not the driver's error.
            database.checkConnect(KestrelDatabase::Connection::Goods);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.message(),
                QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        }
    }

    void otherPcAgainstServer()
    {
        // The server comes first because both databases are created through it, and it is declared
        // before them so that it is destroyed after them.
        TestFirebirdServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        TestDatabase kstl(server, QStringLiteral("kstl.gdb"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        TestDatabase goods(server, QStringLiteral("qn_goods.gdb"));
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));

        DatabaseConnectionSettings settings;
        settings.mode = DbMode::OtherPc;
        // host/port:folder, the form Firebird takes for a remote database. No slash is added here;
        // the plan has to append one, as the check after the connect shows.
        settings.serverFolder
            = QStringLiteral("%1/%2:%3").arg(server.host()).arg(server.port()).arg(server.dataFolder());
        settings.parentUser = server.user();
        settings.parentPassword = server.password();
        KestrelDatabase database;
        ConnectOutcome outcome = database.connectAll(settings, true);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        QCOMPARE(outcome.message, QStringLiteral("データベースに接続しました。"));
        QCOMPARE(outcome.plan.serverFolder, settings.serverFolder + QLatin1Char('/'));
        QCOMPARE(outcome.plan.local.databaseName, kstl.databaseName());
        QVERIFY(!outcome.plan.sendLogEnabled);

        // A sale registered from this PC lands in the main PC's file.
        PurchaseRecordStore store(database);
        // Getting a send number uses the database behind this connection, so a 17-character result
        // shows that the store works through the server from another PC.
        QVERIFY(store.NextSendNo().size() == 17);

        // Wrong password: the connect fails with the library's message.
        settings.parentPassword = QStringLiteral("wrong");
        outcome = database.connectAll(settings, true);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.message.startsWith(QStringLiteral("データベースに接続できませんでした。\r\n")));
        // Longer than the heading alone, so some explanation must follow it. Its wording comes
        // from the client library and is not compared.
        QVERIFY(
            outcome.message.size() > int(QStringLiteral("データベースに接続できませんでした。\r\n").size()));
    }

    void probeAfterServerStopped()
    {
        TestFirebirdServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        TestDatabase kstl(server, QStringLiteral("kstl.gdb"));
        TestDatabase goods(server, QStringLiteral("qn_goods.gdb"));
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));
        DatabaseConnectionSettings settings;
        settings.mode = DbMode::OtherPc;
        settings.serverFolder
            = QStringLiteral("%1/%2:%3/").arg(server.host()).arg(server.port()).arg(server.dataFolder());
        settings.parentUser = server.user();
        settings.parentPassword = server.password();
        KestrelDatabase database;
        QVERIFY(database.connectAll(settings, false).connected);
        // Checked while the server is still running, so that the failure after the stop can be put
        // down to the stop.
        QVERIFY(database.reconnect(KestrelDatabase::Connection::Local1));

        server.stop();
        // The two probes differ in how they report the same trouble: reconnect returns false,
        // checkConnect throws AppError with a sentence for the user.
        QVERIFY(!database.reconnect(KestrelDatabase::Connection::Local2));
        try {
            database.checkConnect(KestrelDatabase::Connection::Local1);
            QFAIL("no error after the server stopped");
        } catch (const AppError &error) {
            QCOMPARE(error.message(),
                QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        }
        // A failed probe must leave the connection closed. If it still claimed to be open, later
        // code would run its queries on a dead connection.
        QVERIFY(!database.database(KestrelDatabase::Connection::Local1).isOpen());
    }

    void headquartersBrowsing()
    {
        TestFirebirdServer server;
        // Headquarters mode names a database by alias and not by path, so the server has to know
        // that KSTL_123 stands for this file. The alias is set before the start, ready for the
        // first connect.
        QVERIFY(server.addAlias(QStringLiteral("KSTL_123"), QStringLiteral("hq_kstl_123.gdb")));
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Made without the waiting index on purpose. A main-PC connect would add it, as
        // olderFileGetsTheWaitingIndexOnce shows, so the last check of this test can tell whether
        // browsing changed the file.
        TestDatabase hq(QStringLiteral("hq_kstl_123.gdb"),
            TestDatabase::Options { {}, {}, KstlScriptWithoutWaitingIndex(), &server });
        QVERIFY2(hq.isValid(), qPrintable(hq.error()));

        // First a main-PC connection, so that the goods connection has a local file to forget.
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        KestrelDatabase database;
        QVERIFY(database.connectAll(MainPcSettings(kstl.folder()), false).connected);

        DatabaseConnectionSettings settings;
        settings.mode = DbMode::HqBrowse;
        settings.browseServer = QStringLiteral("%1/%2").arg(server.host()).arg(server.port());
        settings.dataDbId = QStringLiteral("123");
        settings.hqUser = server.user();
        settings.hqPassword = server.password();
        settings.parentUser = QStringLiteral("SYSDBA");
        const ConnectOutcome outcome = database.connectAll(settings, true);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        QCOMPARE(outcome.message, QStringLiteral("データベースに接続しました。"));
        QVERIFY(!outcome.plan.sendEnabled);
        QVERIFY(outcome.noteListEnabled);
        QCOMPARE(database.database(KestrelDatabase::Connection::Local1).databaseName(),
            QStringLiteral("%1/%2:KSTL_123").arg(server.host()).arg(server.port()));
        QVERIFY(!database.database(KestrelDatabase::Connection::Local2).isOpen());
        // The temporary object opens Local2 and closes it again at the end of the statement, which
        // shows that the on-demand connection works in this mode as well.
        QVERIFY(CycleConnection(KestrelDatabase::kLocal2).isOpen());
        QVERIFY(!database.database(KestrelDatabase::Connection::Goods).isOpen());
        // Closing the goods connection is not enough. If it kept the name of the local file, the
        // two probes below would open that file again while the window shows headquarters data.
        QVERIFY(database.database(KestrelDatabase::Connection::Goods).databaseName().isEmpty());
        QVERIFY(!database.reconnect(KestrelDatabase::Connection::Goods));
        QVERIFY_THROWS_EXCEPTION(AppError, database.checkConnect(KestrelDatabase::Connection::Goods));

        // Nothing is written to the headquarters database from here.
        PurchaseRecordStore store(database);
        QVERIFY_THROWS_EXCEPTION(AppError, store.NextSendNo());
        // GEN_ID with a step of 0 reads the generator without moving it. A value of 0 shows that
        // the refused call did not draw a number before it threw.
        QCOMPARE(hq.value(QStringLiteral("SELECT GEN_ID(gen_sendNo, 0) FROM RDB$DATABASE")).toInt(), 0);
        // Reading is still allowed: looking for a record that is not there gives an empty result
        // and not an exception.
        QVERIFY(!store.read(1));
        QCOMPARE(hq.value(kWaitingIndexCount).toInt(), 0);
    }
};

KESTREL_TEST(TestKestrelDatabase)
#include "TestKestrelDatabase.moc"

/*
 * Exercises the goods editor's database layer: first the plain string helpers that build paths,
 * then connectAll() on real Firebird files, embedded and through a server. A connecting test fills
 * a PantrixSettingsValues, hands it to connectAll() and compares the returned outcome with the
 * state of the named connections. The connections are looked up by name through static calls, not
 * through the object, so the tests that connect twice call closeAll() in between to force new
 * logins.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a statement instead of asking isOpen(), so a connection passes only if the engine really
// returns a row. RDB$DATABASE is a Firebird system table with one row, so none of the program's
// own tables is needed.
bool answers(const QString &connection)
{
    QSqlQuery query(PantrixDatabase::database(connection));
    return query.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && query.next();
}

} // namespace

// Qt Test pairs folderWithSlash_data with folderWithSlash by name: it supplies the rows and is not
// a test itself.
class TestPantrixDatabase : public QObject {
    Q_OBJECT

private slots:
    void folderWithSlash_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // An empty folder must not turn into "/", which would move the file names to the root of
        // the disk.
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("added") << QStringLiteral("/srv/db") << QStringLiteral("/srv/db/");
        QTest::newRow("kept") << QStringLiteral("/srv/db/") << QStringLiteral("/srv/db/");
        // Host, port and colon in front stay untouched; one slash goes on the end as for a plain
        // folder.
        QTest::newRow("server path") << QStringLiteral("10.0.0.2/3050:/srv/db")
                                     << QStringLiteral("10.0.0.2/3050:/srv/db/");
    }
    void folderWithSlash()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(PantrixDatabase::folderWithSlash(folder), expected);
    }

    // Both names are filled at once, so reading the wrong field for a mode would show. The local
    // name lacks its slash and gets one; the server name already ends in one and must not get a
    // second.
    void namesFollowTheMode()
    {
        PantrixSettingsValues v;
        v.localDbName = QStringLiteral("/data/DB");
        v.serverDbName = QStringLiteral("10.0.0.2/3050:/srv/db/");
        v.mode = PantrixDbMode::Local;
        QCOMPARE(PantrixDatabase::databaseName(v, QStringLiteral("kstl.gdb")),
            QStringLiteral("/data/DB/kstl.gdb"));
        v.mode = PantrixDbMode::Server;
        QCOMPARE(PantrixDatabase::databaseName(v, QStringLiteral("qn_goods.gdb")),
            QStringLiteral("10.0.0.2/3050:/srv/db/qn_goods.gdb"));
    }

    void embeddedFilesInOneFolder()
    {
        // Declared first so that it is destroyed last, after the TestDatabase objects whose files
        // lie in it.
        QTemporaryDir dir;
        TestDatabase kstl(QStringLiteral("kstl.gdb"), {}, dir.path() + QLatin1Char('/'));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), {}, dir.path() + QLatin1Char('/'));
        QVERIFY2(kstl.isValid() && goods.isValid(), qPrintable(kstl.error() + goods.error()));

        PantrixDatabase database;
        int prepared = 0;
        database.setPrepareEmbedded([&] { ++prepared; });
        PantrixSettingsValues v;
        // The databases above got the folder with its slash, so comparing databaseName() with
        // path() below also checks that connectAll() adds the missing one.
        v.localDbName = dir.path(); // without the trailing "/"
        v.user = kstl.user();
        v.password = kstl.password();
        const PantrixConnectOutcome outcome = database.connectAll(v);
        QVERIFY2(outcome.connected, qPrintable(outcome.error));
        // One preparation for the whole connectAll(), not one for each of the three connections.
        QCOMPARE(prepared, 1);
        for (const QString &name :
            { PantrixDatabase::kLocal, PantrixDatabase::kGoods, PantrixDatabase::kGoodsList })
            QVERIFY2(answers(name), qPrintable(name));
        QCOMPARE(PantrixDatabase::database(PantrixDatabase::kLocal).databaseName(), kstl.path());
        QCOMPARE(PantrixDatabase::database(PantrixDatabase::kGoodsList).databaseName(), goods.path());

        // The probe reopens a closed goods connection.
        PantrixDatabase::database(PantrixDatabase::kGoods).close();
        PantrixDatabase::checkConnectReconnect();
        QVERIFY(answers(PantrixDatabase::kGoods));

        database.closeAll();
        // Holds only while the lookup by name does not open the connection itself.
        QVERIFY(!PantrixDatabase::database(PantrixDatabase::kGoods).isOpen());
    }

    void noEmbModeSkipsPreparation()
    {
        PantrixDatabase database;
        int prepared = 0;
        database.setPrepareEmbedded([&] { ++prepared; });
        QTemporaryDir dir;
        PantrixSettingsValues v;
        v.localDbName = dir.path();
        v.noEmbMode = true;
        // The folder is empty and no user is set, so the outcome is left unchecked; only the
        // number of hook calls counts.
        database.connectAll(v);
        QCOMPARE(prepared, 0);
    }

    // A goods file that is there but cannot be opened (a missing one is made, below).
    void unreadableGoodsFileKeepsWhatOpened()
    {
        QTemporaryDir dir;
        TestDatabase kstl(QStringLiteral("kstl.gdb"), {}, dir.path() + QLatin1Char('/'));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        QFile damaged(dir.filePath(PantrixDatabase::kGoodsFile));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Bytes without a valid database header: the file exists, so it does not count as missing,
        // yet the engine has to refuse it.
        damaged.write(QByteArray(4096, 'x'));
        damaged.close();
        PantrixDatabase database;
        PantrixSettingsValues v;
        v.localDbName = dir.path();
        v.user = kstl.user();
        v.password = kstl.password();
        const PantrixConnectOutcome outcome = database.connectAll(v);
        // Not connected means that not everything opened, rather than that nothing did: kLocal
        // stays usable while both goods connections are closed.
        QVERIFY(!outcome.connected);
        QVERIFY(!outcome.error.isEmpty());
        QVERIFY(answers(PantrixDatabase::kLocal));
        QVERIFY(!PantrixDatabase::database(PantrixDatabase::kGoods).isOpen());
        QVERIFY(!PantrixDatabase::database(PantrixDatabase::kGoodsList).isOpen());
    }

    // As Kestrel does: in local mode with the embedded engine the missing file is made from its
    // script, and only that one; in server mode nothing is made.
    void missingGoodsFileIsMade()
    {
        QTemporaryDir dir;
        TestDatabase kstl(QStringLiteral("kstl.gdb"), {}, dir.path() + QLatin1Char('/'));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        PantrixDatabase database;
        PantrixSettingsValues v;
        v.localDbName = dir.path();
        v.user = kstl.user();
        v.password = kstl.password();
        const PantrixConnectOutcome outcome = database.connectAll(v);
        QVERIFY2(outcome.connected, qPrintable(outcome.error));
        // Bare file names without the folder; kstl.gdb is absent from the list because it was
        // there before.
        QCOMPARE(outcome.madeFiles, QStringList { PantrixDatabase::kGoodsFile });
        QVERIFY(answers(PantrixDatabase::kGoodsList));
        // Stays at -1 if the query fails, which tells that case from a table without rows (0).
        int taxes = -1;
        {
            // The inner scope ends the query before closeAll() below closes its connection.
            QSqlQuery query(PantrixDatabase::database(PantrixDatabase::kGoods));
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM TAX_TABLE")) && query.next())
                taxes = query.value(0).toInt();
        }
        QCOMPARE(taxes, 2);
        // Nothing else is left beside the two files.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList { QStringLiteral("kstl.gdb"), QStringLiteral("qn_goods.gdb") }));
        database.closeAll();

        // Same settings, but now both files exist: the list of made files must start empty again
        // instead of keeping the first result.
        const PantrixConnectOutcome again = database.connectAll(v);
        QVERIFY(again.connected);
        QCOMPARE(again.madeFiles, QStringList());
    }

    void serverMode()
    {
        TestFirebirdServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        TestDatabase kstl(server, QStringLiteral("kstl.gdb"));
        TestDatabase goods(server, QStringLiteral("qn_goods.gdb"));
        QVERIFY2(kstl.isValid() && goods.isValid(), qPrintable(kstl.error() + goods.error()));

        PantrixDatabase database;
        PantrixSettingsValues v;
        v.mode = PantrixDbMode::Server;
        // A folder that does not exist, so the connect would fail if server mode used the local
        // name.
        v.localDbName = QStringLiteral("/nonexistent");
        v.serverDbName
            = QStringLiteral("%1/%2:%3").arg(server.host()).arg(server.port()).arg(server.dataFolder());
        v.user = server.user();
        v.password = server.password();
        const PantrixConnectOutcome outcome = database.connectAll(v);
        QVERIFY2(outcome.connected, qPrintable(outcome.error));
        for (const QString &name :
            { PantrixDatabase::kLocal, PantrixDatabase::kGoods, PantrixDatabase::kGoodsList })
            QVERIFY2(answers(name), qPrintable(name));
        database.closeAll();

        // Everything else stays as in the connect that just worked, so the refusal can only come
        // from the password.
        v.password = QStringLiteral("wrong");
        const PantrixConnectOutcome refused = database.connectAll(v);
        QVERIFY(!refused.connected);
        QVERIFY(!refused.error.isEmpty());
    }
};

KESTREL_TEST(TestPantrixDatabase)
#include "TestPantrixDatabase.moc"

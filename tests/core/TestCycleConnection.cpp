#include "testsupport/TestRegistry.h"

#include "core/CycleConnection.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

// A worker's connection for one cycle leaves nothing behind: no connection name, no attachment,
// and what it left uncommitted is rolled back.
class TestCycleConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void endsWithItsCycle()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const auto attachments = [&db] {
            return db.value(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"))
                .toInt();
        };
        const int before = attachments();
        QString name;
        {
            CycleConnection cycle(QStringLiteral("TestCycle"), { db.path(), QStringLiteral("SYSDBA"), {} });
            QVERIFY2(cycle.answers(), qPrintable(cycle.error()));
            name = cycle.name();
            QVERIFY(QSqlDatabase::contains(name));
            QCOMPARE(attachments(), before + 1);
            QSqlDatabase connection = cycle.database();
            QVERIFY(connection.transaction());
            QSqlQuery query(connection);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO note_table (note_name) VALUES ('left open')")));
        }
        QVERIFY(!QSqlDatabase::contains(name));
        QCOMPARE(attachments(), before);
        QCOMPARE(
            db.value(QStringLiteral("SELECT COUNT(*) FROM note_table WHERE note_name = 'left open'")).toInt(),
            0);
    }

    void missingDatabaseSaysWhy()
    {
        CycleConnection cycle(QStringLiteral("TestCycle"),
            { QStringLiteral("/nonexistent/kstl.gdb"), QStringLiteral("SYSDBA"), {} });
        QVERIFY(!cycle.answers());
        QVERIFY(!cycle.error().isEmpty());
        CycleConnection unnamed(QStringLiteral("TestCycle"), {});
        QVERIFY(!unnamed.answers());
    }
};

KESTREL_TEST(TestCycleConnection)
#include "TestCycleConnection.moc"

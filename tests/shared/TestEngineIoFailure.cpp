/*
 * Checks how engine errors are sorted into kinds of I/O failure and what follows from them.
 * NoteEngineIoFailure() counts a failure against the database, EngineIoFailuresOf() reads that
 * count, and the next RunInTransaction() replaces the connection if a failure has come since. The
 * tests see a replacement by the attachment number changing, so they read it before and after a
 * transaction with an empty body. The last test covers the Japanese text shown to the clerk.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "shared/EngineIoFailure.h"
#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <QTest>

// Lets the type be stored in a QVariant, as the test table's columns need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(EngineIoFailure)

namespace {

// Firebird numbers each attachment, so a different number means the connection was closed and
// opened again. Gives -1 if the query fails, which is why callers also check for a number above 0.
qint64 attachmentOf(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("select current_connection from rdb$database")) && query.next()
        ? query.value(0).toLongLong()
        : -1;
}

} // namespace

// An I/O failure of the engine is told apart from other errors, and every connection to the file
// is opened afresh before its next transaction; the clerk reads what happened and where.
class TestEngineIoFailure : public QObject {
    Q_OBJECT

private slots:
    void kindOfFailure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<EngineIoFailure>("kind");
        QTest::newRow("disk full") << QStringLiteral("I/O error during \"write\" operation for file "
                                                     "\"/d/kstl.gdb\" Error while trying to write to file "
                                                     "No space left on device")
                                   << EngineIoFailure::DiskFull;
        // A file that hits its size limit counts as a full disk, and the text is recognised
        // without the "I/O error" opening.
        QTest::newRow("file size limit")
            << QStringLiteral("Error while trying to write to file File too large")
            << EngineIoFailure::DiskFull;
        QTest::newRow("read-only file system") << QStringLiteral(
            "I/O error during \"write\" operation for file \"/d/kstl.gdb\" Read-only file system")
                                               << EngineIoFailure::ReadOnly;
        QTest::newRow("read-only database")
            << QStringLiteral("attempted update on read-only database") << EngineIoFailure::ReadOnly;
        // This text and the one for a missing file both open with "I/O error during", so that
        // phrase alone does not decide the kind; the system's message at the end does.
        QTest::newRow("device error") << QStringLiteral(
            "I/O error during \"read\" operation for file \"/d/kstl.gdb\" Input/output error")
                                      << EngineIoFailure::Device;
        // A file that is not there is no failure of the disk: nothing to renew.
        QTest::newRow("missing file") << QStringLiteral(
            "I/O error during \"open\" operation for file \"/d/kstl.gdb\" Error while trying to open file No "
            "such "
            "file or directory") << EngineIoFailure::None;
        QTest::newRow("lock conflict")
            << QStringLiteral("lock conflict on no wait transaction") << EngineIoFailure::None;
        QTest::newRow("empty") << QString() << EngineIoFailure::None;
    }
    void kindOfFailure()
    {
        QFETCH(QString, text);
        QFETCH(EngineIoFailure, kind);
        QCOMPARE(EngineIoFailureOf(text), kind);
    }

    void connectionRenewedOnceAfterAFailure()
    {
        TestDatabase file(QStringLiteral("kstl.gdb"));
        QVERIFY2(file.isValid(), qPrintable(file.error()));
        QSqlDatabase db = file.connection();
        const qint64 first = attachmentOf(db);
        QVERIFY(first > 0);
        RunInTransaction(db, [] {});
        QCOMPARE(attachmentOf(db), first); // nothing failed: the same attachment

        // The count is compared with its value at this point, so failures noted earlier would not
        // disturb the test.
        const quint64 before = EngineIoFailuresOf(db);
        // A lock conflict is of kind None and must leave the count alone, or ordinary conflicts
        // between programs would cause reconnections.
        NoteEngineIoFailure(db, QStringLiteral("lock conflict on no wait transaction"));
        QCOMPARE(EngineIoFailuresOf(db), before);
        NoteEngineIoFailure(
            db, QStringLiteral("Error while trying to write to file No space left on device"));
        QCOMPARE(EngineIoFailuresOf(db), before + 1);

        // Noting the failure leaves the connection as it is; the renewal belongs to this call.
        RunInTransaction(db, [] {});
        const qint64 second = attachmentOf(db);
        QVERIFY(second > 0);
        // Both checks are needed: a failed query gives -1, which also differs from the first
        // number.
        QVERIFY(second != first);
        RunInTransaction(db, [] {});
        QCOMPARE(attachmentOf(db), second); // renewed once, not at every transaction
    }

    // One connection name opened on another file (a changed database folder) whose first failure
    // has the same count as the old file's: it is renewed all the same.
    void connectionOnAnotherFileRenewedAfterItsFailure()
    {
        TestDatabase first(QStringLiteral("kstl.gdb"));
        TestDatabase second(QStringLiteral("kstl.gdb"));
        QVERIFY2(first.isValid() && second.isValid(), qPrintable(first.error() + second.error()));
        const QString diskFull
            = QStringLiteral("Error while trying to write to file No space left on device");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("renewed"));
            db.setUserName(first.user());
            db.setPassword(first.password());
            // The same connection object serves both files in turn. In the second round the count
            // is 1 again, the number already dealt with in the first, and the attachment must
            // still change.
            for (TestDatabase *file : { &first, &second }) {
                db.setDatabaseName(file->databaseName());
                QVERIFY(db.open());
                const qint64 before = attachmentOf(db);
                NoteEngineIoFailure(db, diskFull);
                // Exactly 1 in both rounds: the count goes with the database file and does not
                // carry over from the first to the second.
                QCOMPARE(EngineIoFailuresOf(db), quint64(1));
                RunInTransaction(db, [] {});
                QVERIFY(attachmentOf(db) != before);
                // The connection has to be closed before the next round, because a new database
                // name takes effect when the connection is opened.
                CloseConnection(db);
            }
        }
        // Comes after the block that holds the connection object, since Qt wants no copy of it
        // left when the name is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("renewed"));
    }

    void clerkTextNamesTheFolder()
    {
        const QString text
            = EngineIoFailureText(EngineIoFailure::DiskFull, QStringLiteral("/srv/kestrel/kstl.gdb"));
        QVERIFY(text.startsWith(QStringLiteral("ディスクの空きがありません。")));
        QVERIFY(text.contains(QStringLiteral("「/srv/kestrel」")));
        // A host prefix is cut off: "pc1:/srv/kestrel/kstl.gdb" is shown as the folder
        // /srv/kestrel.
        QVERIFY(EngineIoFailureText(EngineIoFailure::ReadOnly, QStringLiteral("pc1:/srv/kestrel/kstl.gdb"))
                    .contains(QStringLiteral("「/srv/kestrel」")));
        // Without a failure there is nothing to tell the clerk, so the text is empty even when a
        // path is given.
        QVERIFY(EngineIoFailureText(EngineIoFailure::None, QStringLiteral("/srv/kstl.gdb")).isEmpty());
    }
};

KESTREL_TEST(TestEngineIoFailure)
#include "TestEngineIoFailure.moc"

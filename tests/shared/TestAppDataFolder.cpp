/*
 * Checks where the data folders are placed and what happens when the environment gives no usable
 * place, then checks file deletion by mask. The folder functions take their input from
 * XDG_DATA_HOME and HOME, which belong to the whole process, so tests that change them save the
 * old values and put them back. The deletion test works in a temporary folder of its own.
 */
#include "testsupport/TestRegistry.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/DeleteFilesByMask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAppDataFolder : public QObject {
    Q_OBJECT

private slots:
    void followsTheUsersDataFolder()
    {
        // Cleaned in the same form as the result: a value such as "/tmp/x/" is compared as
        // "/tmp/x".
        const QString expected = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME"));
        QCOMPARE(AppDataFolder(), expected);
        QCOMPARE(KestrelDataFolder(), expected + QStringLiteral("/deVudu/Kestrel"));
        QVERIFY(QFileInfo(KestrelDataFolder()).isDir());
        QCOMPARE(DefaultDatabaseFolder(), expected + QStringLiteral("/deVudu/DB"));
    }

    void unusableFolderIsAnErrorNotTheRoot_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::newRow("root as home") << QByteArray("/");
        QTest::newRow("relative home") << QByteArray("relative/home");
    }
    void unusableFolderIsAnErrorNotTheRoot()
    {
        QFETCH(QByteArray, home);
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home);
        // With this variable gone, HOME is what decides the data folder.
        qunsetenv("XDG_DATA_HOME");
        const QString folder = AppDataFolder();
        bool raised = false;
        try {
            KestrelDataFolder();
        } catch (const AppError &) {
            raised = true;
        }
        // Restored before the checks, since a failing QVERIFY leaves the function at once.
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        QVERIFY(!folder.startsWith(QStringLiteral("/deVudu")));
        // Two outcomes are accepted: an empty folder together with an AppError from
        // KestrelDataFolder(), or some absolute folder other than the root.
        if (folder.isEmpty())
            QVERIFY(raised);
        else
            QVERIFY(folder != QStringLiteral("/") && !QDir::isRelativePath(folder));
    }

    void notWritableIsAnError()
    {
        // Permission bits do not hold root back, so the expected error would not come.
        if (geteuid() == 0)
            QSKIP("root may write anywhere");
        QTemporaryDir dir;
        // Readable and enterable but not writable: the folder is found, yet nothing can be created
        // in it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        QVERIFY_THROWS_EXCEPTION(AppError, KestrelDataFolder());
        qputenv("XDG_DATA_HOME", saved);
        // Write permission is needed again so that QTemporaryDir can remove the folder.
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void deleteFilesByMask()
    {
        QTemporaryDir dir;
        // Against "fb*", fb_a, FB_b and fbc match, which shows that case is ignored; xfb does not,
        // as the mask is held to the start of the name.
        for (const char *name : { "fb_a", "FB_b", "fbc", "xfb", "keep.txt" }) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The folder's own name and the file in it both fit the mask, to show that neither is
        // touched.
        QDir().mkpath(dir.filePath(QStringLiteral("fb_sub")));
        QFile inner(dir.filePath(QStringLiteral("fb_sub/fb_inner")));
        QVERIFY(inner.open(QIODevice::WriteOnly));
        inner.close();

        // Three files match and the filter refuses fbc, so 2 are deleted and counted.
        QCOMPARE(DeleteFilesByMask(dir.path(), QStringLiteral("fb*"),
                     [](const QString &path) { return !path.endsWith(QStringLiteral("fbc")); }),
            2);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("fb_a"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("FB_b"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fbc"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("xfb"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("keep.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("fb_sub/fb_inner"))));
        // A folder that does not exist counts as nothing deleted, not as an error.
        QCOMPARE(DeleteFilesByMask(dir.filePath(QStringLiteral("missing")), QStringLiteral("*")), 0);
    }
};

KESTREL_TEST(TestAppDataFolder)
#include "TestAppDataFolder.moc"

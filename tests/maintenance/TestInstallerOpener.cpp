#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"

#include "maintenance/InstallerOpener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The desktop's opener as Kestrel hands a verified package to it: only an opener that answers
// that it started a program counts as handed on.
class TestInstallerOpener : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_path;

    // Uses qFatal() because QVERIFY returns without a value and so cannot be used in a function
    // that returns a QString.
    QString package()
    {
        const QString path = m_dir.filePath(QStringLiteral("Kestrel_dl.deb"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("!<arch>\ndebian-binary   2.0\n") <= 0)
            qFatal("cannot write the package");
        return path;
    }

    // A stand-in "gio" first on PATH that records its arguments and exits with the given code.
    void standIn(const QByteArray &body)
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/gio"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The arguments are recorded before `body` runs, so the record exists even when the body
        // kills the script.
        script.write("#!/bin/sh\necho \"$@\" > \"" + m_dir.filePath(QStringLiteral("args")).toUtf8() + "\"\n"
            + body + "\n");
        // Closing flushes the text and releases the write handle; Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old PATH stays behind the new folder, since the script still has to find commands
        // such as sleep.
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
    }

private slots:
    void initTestCase() { m_path = qgetenv("PATH"); }
    void cleanup() { qputenv("PATH", m_path); }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("handed");
        QTest::newRow("started a program") << QByteArray("exit 0") << true;
        QTest::newRow("no program for the file")
            << QByteArray("echo 'no default application' >&2; exit 2") << false;
        // The shell kills itself, so the process ends by a signal without an exit code of its own.
        // That must not pass for success.
        QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
    }
    void answer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, handed);
        standIn(body);
        const QString path = package();
        const InstallerOpener::Result result = InstallerOpener::open(path);
        QCOMPARE(result.handed, handed);
        // A reason is given exactly when the package was not handed on.
        QCOMPARE(result.reason.isEmpty(), handed);
        QFile args(m_dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll().trimmed(), (QStringLiteral("open ") + path).toUtf8());
    }

    // The script sleeps for 30 seconds, far beyond the 300 passed to open(). Returning within 5
    // seconds shows that open() gave up and did not wait for the script's end.
    void hangingOpenerIsNotHandedOn()
    {
        standIn("sleep 30");
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!InstallerOpener::open(package(), 300).handed);
        QVERIFY(timer.elapsed() < 5000);
    }

    // A new PC with no package installer: the real opener finds nothing to hand the file to.
    void freshAccountHasNoInstaller()
    {
        // Created before gio is queried, so that the query and open() see the same fresh account.
        FreshHome home;
        QProcess query;
        query.start(QStringLiteral("gio"),
            { QStringLiteral("mime"), QStringLiteral("application/vnd.debian.binary-package") });
        QVERIFY(query.waitForFinished(10000));
        if (!query.readAllStandardOutput().startsWith("No default"))
            QSKIP("this PC has a program for packages; the test would start it");
        const InstallerOpener::Result result = InstallerOpener::open(package());
        QVERIFY(!result.handed);
        QCOMPARE(result.reason, InstallerOpener::noInstallerText());
    }
};

KESTREL_TEST(TestInstallerOpener)
#include "TestInstallerOpener.moc"

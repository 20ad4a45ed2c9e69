#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"

#include "shared/AppDataFolder.h"
#include "shared/LayoutSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <memory>

namespace {

// Invalid UTF-8 and a NUL: what a crash in the middle of a write leaves.
const QByteArray kDamagedText
    = QByteArray("[DB]\r\nServerType1=1\r\nLocalDBName=") + QByteArray("\xff\xfe\0", 3);

// True as soon as `done` answers true; it is not asked again after that (a window probe that saw
// the window may not see it a moment later, see showsWindow).
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A log-out or shutdown while the program still starts, one of its start-up dialogs open: the
// program ends within a few seconds with exit code 0, and the file the dialog was about stays as
// it was (no default written over a damaged file, no copy of it made).
class TestStartupSignals : public QObject {
    Q_OBJECT

    QProcess m_xserver;
    QString m_display;

    // Whether the program shows a window whose title starts with `caption`. False also when
    // xdotool fails with BadWindow: a window went away while it walked the window tree (at start-up
    // the program's windows come and go, the splash among them). So false means "not seen this time".
    bool showsWindow(const QString &caption)
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QLatin1Char('^') + caption });
        return search.waitForFinished(5000) && search.exitCode() == 0
            && !search.readAll().trimmed().isEmpty();
    }

private slots:
    // One X server for the class: the dialogs must be seen from outside the program. Without
    // -noreset it resets when its last client leaves (the program of the row before) and drops a
    // client that connected meanwhile: the next program then ends at once, "could not connect".
    void initTestCase()
    {
        m_xserver.setProcessChannelMode(QProcess::SeparateChannels);
        m_xserver.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset") });
        QVERIFY(m_xserver.waitForStarted(5000));
        QVERIFY(waitUntil([this] { return m_xserver.canReadLine(); }, 10000));
        m_display = QLatin1Char(':') + QString::fromLatin1(m_xserver.readLine().trimmed());
    }
    void cleanupTestCase()
    {
        m_xserver.terminate();
        m_xserver.waitForFinished(5000);
    }

    void endsWithTheDialogOpen_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file"); // under the user's data folder
        QTest::addColumn<QByteArray>("contents"); // what the file holds before the start
        QTest::addColumn<QString>("caption"); // of the dialog the start-up shows
        QTest::addColumn<int>("signalNumber");

        const QByteArray notADatabase("This is not a Firebird database file.\n");
        QTest::newRow("kestrel, damaged settings, SIGTERM")
            << "kestrel"
            << "deVudu/Kestrel/Kestrel.ini" << kDamagedText << "Kestrel - 警告" << int(SIGTERM);
        QTest::newRow("kestrel, damaged layout, SIGTERM")
            << "kestrel"
            << "deVudu/Kestrel/Kestrel2.ini" << kDamagedText << "Kestrel - 警告" << int(SIGTERM);
        QTest::newRow("kestrel, damaged settings, SIGHUP")
            << "kestrel"
            << "deVudu/Kestrel/Kestrel.ini" << kDamagedText << "Kestrel - 警告" << int(SIGHUP);
        QTest::newRow("kestrel, database that cannot be opened, SIGTERM")
            << "kestrel"
            << "deVudu/DB/kstl.gdb" << notADatabase << "Kestrel - " << int(SIGTERM);
        QTest::newRow("kestrel, database that cannot be opened, SIGINT")
            << "kestrel"
            << "deVudu/DB/kstl.gdb" << notADatabase << "Kestrel - " << int(SIGINT);
        // Pantrix on a first day: no database yet, so it says it cannot connect.
        QTest::newRow("pantrix, damaged settings, no database, SIGTERM")
            << "pantrix"
            << "deVudu/Kestrel/Pantrix.ini" << kDamagedText << "Pantrix for Kestrel" << int(SIGTERM);
        QTest::newRow("pantrix, damaged settings, no database, SIGHUP")
            << "pantrix"
            << "deVudu/Kestrel/Pantrix.ini" << kDamagedText << "Pantrix for Kestrel" << int(SIGHUP);
    }
    void endsWithTheDialogOpen()
    {
        QFETCH(QString, program);
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        QFETCH(QString, caption);
        QFETCH(int, signalNumber);
        const QString executable
            = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/") + program;
        QVERIFY2(QFile::exists(executable), qPrintable(executable));

        FreshHome home;
        const QString path = home.dataFolder() + QLatin1Char('/') + file;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(contents);
        }

        QProcess running;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString runtime = home.path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime); // a single-instance lock of its own
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        running.setProcessEnvironment(env);
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        running.start(executable, {});
        QVERIFY(running.waitForStarted(10000));
        const auto ended = [&] { return running.state() == QProcess::NotRunning; };

        QElapsedTimer startup;
        startup.start();
        const bool shown = waitUntil([&] { return showsWindow(caption) || ended(); }, 30000) && !ended();
        const QString before = QStringLiteral(" in %1 ms").arg(startup.elapsed())
            + (ended() ? QStringLiteral("; it ended with %1 (%2)")
                             .arg(running.exitCode())
                             .arg(running.exitStatus() == QProcess::CrashExit ? "crash" : "exit")
                       : QString());
        if (!shown) {
            running.kill();
            running.waitForFinished(5000);
        }
        QVERIFY2(shown, qPrintable(QStringLiteral("the start-up dialog did not show") + before));
        QCOMPARE(::kill(pid_t(running.processId()), signalNumber), 0);

        QElapsedTimer timer;
        timer.start();
        const bool finished = waitUntil(ended, 15000);
        if (!finished) {
            running.kill();
            running.waitForFinished(5000);
        }
        QVERIFY2(finished, "the program did not end");
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 0);

        QCOMPARE(readAll(path), contents);
        // No copy of it made beside it either (the start-up may have made other files of its own).
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({ name + QLatin1Char('*') }, QDir::Files),
            QStringList { name });
        // The single-instance lock is given back: the next start is a first start again.
        QVERIFY(
            QDir(runtime).entryList(QDir::Files | QDir::System).filter(QStringLiteral(".lock")).isEmpty());
    }
};

KESTREL_TEST(TestStartupSignals)
#include "TestStartupSignals.moc"

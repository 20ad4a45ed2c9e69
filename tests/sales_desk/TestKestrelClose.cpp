#include "testsupport/FreshHome.h"
#include "testsupport/KestrelProcess.h"
#include "testsupport/TestRegistry.h"

#include "HeaderRows.h"
#include "shared/AppDataFolder.h"
#include "shared/FirebirdBackup.h"
#include "shared/IniFile.h"
#include "shared/LayoutSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <map>
#include <memory>

namespace {

QString probeProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kestrel_close_probe");
}

QString iniPath()
{
    return KestrelDataFolder() + QStringLiteral("/Kestrel.ini");
}

// Its standard output is read by the tests.
void startProbe(QProcess &probe, const QString &runtime, const std::map<QString, QString> &settings)
{
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    StartKestrelProcess(probe, probeProgram(), runtime, settings);
}

} // namespace

// The whole program closed as a clerk closes it: whatever else is open, the process ends with a
// normal exit and its settings written; a start during that close waits for it and runs on its own.
class TestKestrelClose : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> m_home;
    QString m_runtime;

    void writeSettings(bool customerDisplay, const QString &backupFolder = {})
    {
        IniFile ini(iniPath());
        ini.writeBool(QStringLiteral("DB"), QStringLiteral("ServerType1"), true);
        ini.writeBool(QStringLiteral("Display"), QStringLiteral("CustomerD"), customerDisplay);
        if (!backupFolder.isEmpty())
            ini.writeString(QStringLiteral("DB"), QStringLiteral("BackupFolder"), backupFolder);
        ini.save();
    }

    // Runs the probe to its end; its standard output.
    QString runToEnd(QProcess &probe, int boundMs)
    {
        const bool finished = probe.waitForFinished(boundMs);
        if (!finished) {
            probe.kill();
            probe.waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        if (!finished)
            qWarning().noquote() << output << probe.readAllStandardError();
        [&] { QVERIFY2(finished, "the program did not end"); }();
        return output;
    }

private slots:
    // One home for the class: the embedded engine keeps the lock folder of its first attachment.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(probeProgram()), qPrintable(probeProgram()));
        m_home = std::make_unique<FreshHome>();
        m_runtime = m_home->path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(m_runtime));
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        // A new shop each time: no database, settings, layout or backups yet.
        for (const QString &path :
            { DefaultDatabaseFolder() + QStringLiteral("/kstl.gdb"), iniPath(), LayoutSettingsPath() })
            QFile::remove(path);
        QDir(DefaultBackupFolder()).removeRecursively();
    }

    void endsWhateverIsOpen_data()
    {
        QTest::addColumn<bool>("customerDisplay");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("unsent");
        for (const bool unsent : { false, true }) {
            const char *tail = unsent ? ", unsent answered はい" : ", nothing unsent";
            QTest::addRow("display off%s", tail) << false << QString() << unsent;
            QTest::addRow("display on%s", tail) << true << QString() << unsent;
            QTest::addRow("keyboard shown%s", tail) << false << QStringLiteral("keyboard") << unsent;
            QTest::addRow("camera window open%s", tail) << true << QStringLiteral("camera") << unsent;
            QTest::addRow("picker open%s", tail) << true << QStringLiteral("keyboard,picker") << unsent;
        }
    }
    void endsWhateverIsOpen()
    {
        QFETCH(bool, customerDisplay);
        QFETCH(QString, open);
        QFETCH(bool, unsent);
        if (unsent) {
            TestDatabase kstl(QStringLiteral("kstl.gdb"), QString(), DefaultDatabaseFolder());
            QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
            QVERIFY(InsertHeaderRow(kstl, 1, QDate::currentDate(), QStringLiteral("---")));
            kstl.connection().close();
        }
        writeSettings(customerDisplay);

        QProcess probe;
        startProbe(probe, m_runtime, { { QStringLiteral("KESTREL_PROBE_OPEN"), open } });
        QVERIFY(probe.waitForStarted(10000));
        const QString output = runToEnd(probe, 40000);
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("message: プログラムを終了します")), qPrintable(output));
        QCOMPARE(output.contains(QStringLiteral("message: 1週間以内のデータに")), unsent);

        // The settings window wrote the file when it was destroyed, the display's own keys too.
        const IniFile ini(iniPath());
        QVERIFY(ini.valueExists(QStringLiteral("TaxFree_Info"), QStringLiteral("shopName")));
        QCOMPARE(ini.readBool(QStringLiteral("Display"), QStringLiteral("CustomerD"), !customerDisplay),
            customerDisplay);
        if (customerDisplay)
            QVERIFY(ini.valueExists(QStringLiteral("Display"), QStringLiteral("CustomerD_Lock")));
        QVERIFY(
            IniFile(LayoutSettingsPath()).valueExists(QStringLiteral("WINDOWS"), QStringLiteral("MainForm")));
    }

    // The close with a backup into `folder` (empty: the program's default); the probe's output.
    QString closeWithBackup(const QString &folder)
    {
        writeSettings(true, folder);
        QProcess probe;
        startProbe(probe, m_runtime, { { QStringLiteral("KESTREL_PROBE_BACKUP"), QStringLiteral("Yes") } });
        [&] { QVERIFY(probe.waitForStarted(10000)); }();
        const QString output = runToEnd(probe, 60000);
        [&] {
            QCOMPARE(probe.exitCode(), 0);
            // Every message of the backup came with the splash out of its way.
            QVERIFY2(!output.contains(QStringLiteral("covered:")), qPrintable(output));
        }();
        return output;
    }

    void backupAtTheCloseOnANewAccount()
    {
        QVERIFY(!QFileInfo::exists(DefaultBackupFolder()));
        const QString output = closeWithBackup(QString());
        QVERIFY2(output.contains(QStringLiteral("message: バックアップ手続きを終了しました。")),
            qPrintable(output));
        const QStringList archives
            = QDir(DefaultBackupFolder()).entryList({ QStringLiteral("Kestrel_*.zip") });
        QCOMPARE(archives.size(), 1);
        QVERIFY(!BackupArchiveIsEncrypted(QDir(DefaultBackupFolder()).filePath(archives.first())));
        QCOMPARE(QDir(DefaultBackupFolder()).entryList(QDir::Files), archives); // no ".gbk" left
    }

    void failedBackupSaysSoOnTopAndAsksAgain()
    {
        // A folder that exists and that nobody can write into, not even the superuser (as a
        // read-only medium would be).
        const QString readOnly = QStringLiteral("/proc/");
        const QString output = closeWithBackup(readOnly);
        const qsizetype failed = output.indexOf(QStringLiteral("message: 保存に失敗しました。"));
        const qsizetype askedAgain
            = output.indexOf(QStringLiteral("message: バックアップを作成できませんでした。"));
        QVERIFY2(failed > 0 && askedAgain > failed, qPrintable(output));
        QCOMPARE(QDir(readOnly).entryList({ QStringLiteral("Kestrel_*") }), QStringList());
    }

    void secondStartDuringTheCloseRunsAsFirst()
    {
        writeSettings(true);
        QProcess first;
        startProbe(first, m_runtime, { { QStringLiteral("KESTREL_PROBE_HOLD_MS"), QStringLiteral("2500") } });
        QVERIFY(first.waitForStarted(10000));
        QByteArray firstOutput;
        QVERIFY2(WaitUntil(
                     [&] {
                         firstOutput += first.readAllStandardOutput();
                         return firstOutput.contains("holding") || first.state() == QProcess::NotRunning;
                     },
                     30000),
            firstOutput.constData());
        QVERIFY(first.state() == QProcess::Running); // in its close, the backup question up

        QProcess second;
        startProbe(
            second, m_runtime, { { QStringLiteral("KESTREL_PROBE_SHOWN_ONLY"), QStringLiteral("1") } });
        QVERIFY(second.waitForStarted(10000));
        const QString secondOutput = runToEnd(second, 40000);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        // It showed a main window of its own, with threads of its own, not the closing one.
        QVERIFY2(secondOutput.contains(QStringLiteral("shown")), qPrintable(secondOutput));
        QVERIFY2(!secondOutput.contains(QStringLiteral("応答がありません")), qPrintable(secondOutput));
    }
};

KESTREL_TEST(TestKestrelClose)
#include "TestKestrelClose.moc"

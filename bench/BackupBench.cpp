// kestrel_backup_bench [--data FOLDER] [--records N] [ROUNDS]
// Times Kestrel's backup and restore as the settings window's buttons run them (BackupRestoreActions,
// no password, then the same with one) on a copy of the kept kstl.gdb of 1,000,000 records
// (BenchRecords), against the same work done by hand in the same run with the same engine set-up:
// `gbak -b` and `zip` of its result; `unzip` and `gbak -c`. Each figure is the median of ROUNDS
// (default 3); ours and by hand take turns, each going first every other round.

#include "bench/BenchRecords.h"
#include "maintenance/BackupRestoreActions.h"
#include "shared/AppError.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kUser = QStringLiteral("SYSDBA");

// A tool run by hand with the program's engine environment and the account in its own; raises
// AppError when it does not end with 0.
void runTool(const QString &program, const QStringList &arguments, const QString &folder = {})
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), kUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), QString());
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw AppError(
            QStringLiteral("%1 %2 failed:\n%3")
                .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAll())));
}

double timedMs(const std::function<void()> &call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

// One live kstl.gdb in a folder of its own, backed up and restored by the program's buttons and by
// hand in turn.
class Bench {
public:
    Bench(const QString &dataFolder, const QString &keptFile)
        : m_work(dataFolder + QStringLiteral("/backup-bench-XXXXXX"))
    {
        if (!m_work.isValid())
            throw AppError(QStringLiteral("cannot make a folder below %1").arg(dataFolder));
        QDir(m_work.path()).mkpath(QStringLiteral("db"));
        QDir(m_work.path()).mkpath(QStringLiteral("backups"));
        QDir(m_work.path()).mkpath(QStringLiteral("hand"));
        m_live = m_work.filePath(QStringLiteral("db/kstl.gdb"));
        if (!QFile::copy(keptFile, m_live))
            throw AppError(QStringLiteral("cannot copy %1").arg(keptFile));
        QFile(m_live).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    QString live() const { return m_live; }

    // The backup button with `password` typed twice; the archive's path.
    QString oursBackup(const QString &password)
    {
        m_passwords = { password, password };
        ScriptedMessageAnswers answers;
        if (!BackupRestoreActions(hooks()).BackUpButtonClick())
            throw AppError(QStringLiteral("our backup failed: ") + answers.texts().join(QLatin1Char(' ')));
        return archive();
    }

    // The restore button on that archive, the question answered OK.
    void oursRestore(const QString &password)
    {
        m_passwords = { password };
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        BackupRestoreActions(hooks()).RestoreButtonClick();
        if (answers.texts()
            != QStringList { BackupRestoreActions::kRestoreQuestion, BackupRestoreActions::kRestoreEnded })
            throw AppError(QStringLiteral("our restore failed: ") + answers.texts().join(QLatin1Char(' ')));
    }

    // gbak -b and zip -q (with -P when a password is given) in the folder of the result.
    void handBackup(const QString &password)
    {
        removeHand();
        runTool(QStringLiteral("gbak"), { QStringLiteral("-b"), m_live, hand(QStringLiteral("hand.gbk")) });
        QStringList zip { QStringLiteral("-q") };
        if (!password.isEmpty())
            zip << QStringLiteral("-P") << password;
        zip << QStringLiteral("hand.zip") << QStringLiteral("hand.gbk");
        runTool(QStringLiteral("zip"), zip, hand({}));
        QFile::remove(hand(QStringLiteral("hand.gbk")));
    }

    // unzip -q and gbak -c of the archive that handBackup made.
    void handRestore(const QString &password)
    {
        QFile::remove(hand(QStringLiteral("hand.gbk")));
        QFile::remove(hand(QStringLiteral("hand.gdb")));
        QStringList unzip { QStringLiteral("-q"), QStringLiteral("-o") };
        if (!password.isEmpty())
            unzip << QStringLiteral("-P") << password;
        unzip << QStringLiteral("hand.zip");
        runTool(QStringLiteral("unzip"), unzip, hand({}));
        runTool(QStringLiteral("gbak"),
            { QStringLiteral("-c"), hand(QStringLiteral("hand.gbk")), hand(QStringLiteral("hand.gdb")) });
    }

    // What a by-hand restore leaves is not kept: only its time counts.
    void removeHandRestore()
    {
        QFile::remove(hand(QStringLiteral("hand.gbk")));
        QFile::remove(hand(QStringLiteral("hand.gdb")));
    }

    qint64 handArchiveSize() const { return fileSize(m_work.filePath(QStringLiteral("hand/hand.zip"))); }

private:
    QString archive() const { return m_work.filePath(QStringLiteral("backups/Kestrel_202601311705.zip")); }
    QString hand(const QString &name) const { return m_work.filePath(QStringLiteral("hand/") + name); }
    void removeHand()
    {
        QFile::remove(hand(QStringLiteral("hand.gbk")));
        QFile::remove(hand(QStringLiteral("hand.zip")));
    }

    // The settings window's hooks as the wiring binds them, with nothing to close or start.
    BackupRestoreHooks hooks()
    {
        BackupRestoreHooks h;
        h.mode = [] { return DbMode::MainPc; };
        h.backupFolder = [this] { return m_work.filePath(QStringLiteral("backups/")); };
        h.restoreFile = [this] { return archive(); };
        h.databaseFile = [this] { return m_live; };
        h.account = [] { return std::pair { kUser, QString() }; };
        h.askPassword = [this](const QString &) -> std::optional<QString> {
            return m_passwords.isEmpty() ? QString() : m_passwords.takeFirst();
        };
        h.clock = [] { return QDateTime(QDate(2026, 1, 31), QTime(17, 5)); };
        return h;
    }

    QTemporaryDir m_work;
    QString m_live;
    QStringList m_passwords;
};

struct Figures {
    std::vector<double> oursBackup, handBackup, oursRestore, handRestore;
};

void report(const char *what, const std::vector<double> &ours, const std::vector<double> &hand)
{
    const double o = median(ours);
    const double h = median(hand);
    std::printf("  %-8s ours %9.0f ms   by hand %9.0f ms   ratio %.2fx\n", what, o, h, o / h);
}

// Both calls, in the order of the round: each goes first every other round.
void inTurn(int round, const std::function<void()> &ours, const std::function<void()> &hand)
{
    if (round % 2 == 0) {
        ours();
        hand();
    } else {
        hand();
        ours();
    }
}

void bench(Bench &b, int rounds, const QString &password, const char *label)
{
    Figures f;
    QString archive;
    for (int round = 0; round < rounds; ++round) {
        inTurn(
            round, [&] { f.oursBackup.push_back(timedMs([&] { archive = b.oursBackup(password); })); },
            [&] { f.handBackup.push_back(timedMs([&] { b.handBackup(password); })); });
        inTurn(
            round, [&] { f.oursRestore.push_back(timedMs([&] { b.oursRestore(password); })); },
            [&] {
                f.handRestore.push_back(timedMs([&] { b.handRestore(password); }));
                b.removeHandRestore();
            });
        std::printf("    round %d: backup %.0f / %.0f ms, restore %.0f / %.0f ms (ours / by hand)\n",
            round + 1, f.oursBackup.back(), f.handBackup.back(), f.oursRestore.back(), f.handRestore.back());
        std::fflush(stdout);
    }
    std::printf("%s (median of %d; archive ours %.1f MB, by hand %.1f MB; live file %.1f MB)\n", label,
        rounds, double(fileSize(archive)) / 1e6, double(b.handArchiveSize()) / 1e6,
        double(fileSize(b.live())) / 1e6);
    report("backup", f.oursBackup, f.handBackup);
    report("restore", f.oursRestore, f.handRestore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    return RunBench([&] {
        const BenchRecords::KeptRecords kept(arguments, 1000000);
        const int rounds = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
        Bench b(kept.folder(), kept.recomputedFile());
        std::printf("kestrel_backup_bench: %d records, live file %s\n", kept.records(), qPrintable(b.live()));
        bench(b, rounds, QString(), "without password");
        bench(b, rounds, QStringLiteral("bench-pass"), "with password");
    });
}

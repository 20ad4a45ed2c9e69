#include "shared/FirebirdEnv.h"

#include "shared/AppDataFolder.h"
#include "shared/AppError.h"
#include "shared/DeleteFilesByMask.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>
#include <sys/stat.h>

namespace {

// Each attachment keeps its own page cache in this mode, allocated when it attaches. 1024 pages (8 MB)
// hold the upper levels and the pages in use of the indexes the sales desk and the sender read on a
// few years' records; 2048 made every attach about 45 ms slower for no gain on those selections.
// Remote attachments (other PC, headquarters, the maker's master) carry visitors' passport data:
// they go encrypted and log in by SRP only, never in clear to a server that offers less.
const QString kFirebirdConf
    = QStringLiteral("# Written by Kestrel: several processes share one database file.\n"
                     "ServerMode = SuperClassic\n"
                     "DefaultDbCachePages = 1024\n"
                     "WireCrypt = Required\n"
                     "AuthClient = Srp256, Srp\n");

QDateTime bootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // /proc files report no size, so read to the end rather than asking atEnd().
    const QList<QByteArray> lines = stat.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("btime "))
            return QDateTime::fromSecsSinceEpoch(line.mid(6).trimmed().toLongLong());
    }
    return {};
}

// A leftover is a file that no living process can hold: written before the machine started and open
// by nobody now. Anything else may belong to Pantrix, gbak or another Kestrel and stays.
bool isStaleLeftover(const QString &path, const QDateTime &booted)
{
    if (!booted.isValid() || QFileInfo(path).lastModified() >= booted)
        return false;
    return !IsFileOpenByAnyProcess(path);
}

void writeIfDifferent(const QString &path, const QString &text)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text.toUtf8())
        return;
    current.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
        throw AppError(QStringLiteral("Firebird の設定ファイル「%1」を書き込めません。").arg(path));
}

void prepareRoot(const QString &root)
{
    if (!QDir().mkpath(root))
        throw AppError(QStringLiteral("フォルダー「%1」を作成できません。").arg(root));
    const QString engine = FirebirdEngineFolder();
    for (const char *item : { "plugins", "intl", "firebird.msg", "plugins.conf" }) {
        const QString link = root + QLatin1Char('/') + QLatin1String(item);
        const QString target = engine + QLatin1Char('/') + QLatin1String(item);
        if (QFileInfo(link).symLinkTarget() == target)
            continue;
        QFile::remove(link);
        QFile::link(target, link);
    }
    writeIfDifferent(root + QStringLiteral("/firebird.conf"), kFirebirdConf);
}

} // namespace

QString FirebirdEngineFolder()
{
    const QStringList arches
        = QDir(QStringLiteral("/usr/lib")).entryList({ QStringLiteral("*-linux-gnu*") }, QDir::Dirs);
    for (const QString &arch : arches) {
        const QString folder = QStringLiteral("/usr/lib/%1/firebird/3.0").arg(arch);
        if (QFileInfo::exists(folder + QStringLiteral("/plugins")))
            return folder;
    }
    return QStringLiteral("/usr/lib/firebird/3.0");
}

bool IsFileOpenByAnyProcess(const QString &path)
{
    struct stat wanted { };
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        // Another user's descriptors cannot be read; such a process cannot reach this user's folder.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            struct stat open { };
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &open) == 0
                && open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino)
                return true;
        }
    }
    return false;
}

QString PrepareFirebirdEnvironment(const QString &kestrelDataFolder)
{
    if (kestrelDataFolder.isEmpty())
        throw AppError(QStringLiteral("ユーザーのデータフォルダーが見つかりません。"));
    const QString folder = kestrelDataFolder + QStringLiteral("/firebird_user");
    if (QFileInfo(folder).isDir()) {
        const QDateTime booted = bootTime();
        DeleteFilesByMask(folder, QStringLiteral("fb*"),
            [&](const QString &path) { return isStaleLeftover(path, booted); });
    } else if (!QDir().mkpath(folder)) {
        throw AppError(QStringLiteral("フォルダー「%1」を作成できません。").arg(folder));
    }
    const QString root = kestrelDataFolder + QStringLiteral("/firebird_root");
    prepareRoot(root);

    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_TMP", QFile::encodeName(folder));
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    return folder;
}

QString PrepareEmbeddedFirebirdEnv()
{
    static std::once_flag once;
    static QString folder;
    std::call_once(once, [] { folder = PrepareFirebirdEnvironment(KestrelDataFolder()); });
    return folder;
}

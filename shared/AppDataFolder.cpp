/*
 * Finds the user's data folder through Qt and derives the programs' folders from it. The data and
 * database folders are created and checked on each call and raise AppError on failure; the backup
 * folder is just a computed path.
 */
#include "shared/AppDataFolder.h"

#include "shared/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AppDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return {};
    // Drops a trailing slash, so that appending "/deVudu/DB" gives a single separator.
    folder = QDir::cleanPath(folder);
    if (folder == QStringLiteral("/"))
        return {};
    return folder;
}

namespace {

QString folderBelowAppData(const QString &relative)
{
    const QString base = AppDataFolder();
    if (base.isEmpty())
        throw AppError(QStringLiteral(
            "ユーザーのデータフォルダーが見つかりません。ホームフォルダーの設定を確認してください。"));
    const QString folder = base + relative;
    // mkpath also succeeds for a folder that already exists, so write access needs its own check.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        throw AppError(
            QStringLiteral("フォルダー「%1」を作成できません。").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

} // namespace

QString KestrelDataFolder()
{
    return folderBelowAppData(QStringLiteral("/deVudu/Kestrel"));
}

QString DefaultDatabaseFolder()
{
    return folderBelowAppData(QStringLiteral("/deVudu/DB"));
}

QString DefaultBackupFolder()
{
    const QString base = AppDataFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/deVudu/db-backup/");
}

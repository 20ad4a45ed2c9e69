/*
 * Lists the matching names once and then removes them one by one, so a file created meanwhile
 * stays.
 */
#include "shared/DeleteFilesByMask.h"

#include <QDir>
#include <QFile>

int DeleteFilesByMask(
    const QString &folder, const QString &mask, const std::function<bool(const QString &path)> &mayDelete)
{
    int deleted = 0;
    const QDir dir(folder);
    // Hidden adds dot files; System adds broken symbolic links.
    const QStringList names = dir.entryList({ mask }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (mayDelete && !mayDelete(path))
            continue;
        if (QFile::remove(path))
            ++deleted;
    }
    return deleted;
}

#pragma once

#include <QString>
#include <functional>

// Deletes the files directly in the folder whose names match the wildcard mask ("fb*"). A file that
// cannot be deleted is skipped; so is one the filter (when given) declines. Returns how many went.
int DeleteFilesByMask(const QString &folder, const QString &mask,
    const std::function<bool(const QString &path)> &mayDelete = {});

#pragma once

#include <QString>
#include <QtGlobal>

// A standard zip holding one file, deflated and, when a password is given, encrypted with the zip
// format's traditional (PKWARE) encryption so that any zip tool can read it back. Raise AppError.
void ZipWithPassword(
    const QString &fileToAdd, const QString &archiveFile, const QString &baseFolder, const QString &password);

// Extracts every entry into the target folder. Entries whose names would leave the folder (an
// absolute name, "..") and links are refused before anything is written.
void UnzipWithPassword(const QString &archiveFile, const QString &targetFolder, const QString &password);

// Extracts only the entry of exactly that name into `targetFile`; false when the archive has no such
// entry. Other entries are never written; an archive holding an unsafe name or a link is refused
// whole. Raises AppError on a wrong password or damage.
bool UnzipEntryWithPassword(
    const QString &archiveFile, const QString &entryName, const QString &targetFile, const QString &password);

// Whether the entry of exactly that name is encrypted; false when the archive has no such entry.
// Raises AppError when the archive cannot be read.
bool ZipEntryIsEncrypted(const QString &archiveFile, const QString &entryName);

// The size the archive declares for the entry of exactly that name once extracted; -1 when the
// archive has no such entry. Extraction never writes more than this. Raises AppError when the archive
// cannot be opened.
qint64 ZipEntryDeclaredSize(const QString &archiveFile, const QString &entryName);

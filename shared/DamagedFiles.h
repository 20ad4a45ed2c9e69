#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Settings files found damaged in this run (Kestrel.ini, Kestrel2.ini, Kestrel.prn). A damaged file
// is never written over: before the first write the file is kept as it is beside itself, as
// "<name>.damaged", and the user is told which file it was. Callable from any thread.

// True when the text cannot be read whole: a NUL byte, or bytes that are no UTF-8.
bool IsDamagedText(const QByteArray &text);

// Notes a damaged file; the notice is handed out once by TakeDamagedFileNotices.
void NoteDamagedFile(const QString &path);
bool IsNotedDamaged(const QString &path);
// The files noted since the last call, in the order they were found.
QStringList TakeDamagedFileNotices();
// What the user is told about them.
QString DamagedFilesMessage(const QStringList &paths);

// Copies the noted file to "<path>.damaged" ("<path>.damaged2", ... when that name is taken by
// other contents), once per run; nothing when the file is not noted or was kept already. Returns
// the copy's path (empty: nothing copied). Raises AppError when the copy cannot be made: the caller
// then must not write the file.
QString KeepDamagedCopy(const QString &path);
// Forgets every note (tests).
void ForgetDamagedFiles();

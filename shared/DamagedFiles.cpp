/*
 * Keeps a process-wide record of damaged settings files and preserves their bytes before they are
 * overwritten. A path is noted first, handed out once for the user's message, and copied when a
 * writer asks for it. One mutex guards the whole record.
 */
#include "shared/DamagedFiles.h"

#include "shared/AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>
#include <utility>

namespace {

// The three collections advance separately: telling the user about a file does not mark it as
// kept, and keeping it does not withdraw the notice.
struct Notes {
    QMutex mutex;
    QStringList damaged; // every file noted in this run
    QStringList untold; // noted, not yet handed out
    QSet<QString> kept; // copied beside themselves already
};

Notes &notes()
{
    static Notes n;
    return n;
}

QString key(const QString &path)
{
    // Relative and absolute spellings of one path must meet in the same entry.
    return QFileInfo(path).absoluteFilePath();
}

// Tries ".damaged", ".damaged2", ".damaged3" and so on. The result may be an existing file with
// equal contents, so the caller must check before writing.
QString freeCopyName(const QString &path, const QByteArray &contents)
{
    for (int i = 1;; ++i) {
        const QString name = path + QStringLiteral(".damaged") + (i == 1 ? QString() : QString::number(i));
        QFile existing(name);
        if (!existing.exists())
            return name;
        // The same damage kept by an earlier run needs no second copy.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)
            return name;
    }
}

} // namespace

bool IsDamagedText(const QByteArray &text)
{
    // A NUL is valid UTF-8, so the decoder below would not report it.
    if (text.contains('\0'))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(text); // decoding happens on conversion
    Q_UNUSED(decoded);
    return decoder.hasError();
}

void NoteDamagedFile(const QString &path)
{
    Notes &n = notes();
    const QMutexLocker lock(&n.mutex);
    const QString k = key(path);
    // A file already handed out stays in this list, so noting it again brings no second notice.
    if (n.damaged.contains(k))
        return;
    n.damaged << k;
    n.untold << k;
}

bool IsNotedDamaged(const QString &path)
{
    Notes &n = notes();
    const QMutexLocker lock(&n.mutex);
    return n.damaged.contains(key(path));
}

QStringList TakeDamagedFileNotices()
{
    Notes &n = notes();
    const QMutexLocker lock(&n.mutex);
    // Reading and emptying happen under one lock, so two callers cannot receive the same notice.
    return std::exchange(n.untold, {});
}

QString DamagedFilesMessage(const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths)
        lines << QStringLiteral("　") + path;
    return QStringLiteral("次の設定ファイルが壊れています。\r\n%1\r\n"
                          "読み取れた設定だけを使います。ファイルを書き込むときは、元のファイルを"
                          "同じフォルダーに「～.damaged」の名前で残します。")
        .arg(lines.join(QStringLiteral("\r\n")));
}

QString KeepDamagedCopy(const QString &path)
{
    Notes &n = notes();
    // Held through the copying too, so two threads cannot choose the same free name.
    const QMutexLocker lock(&n.mutex);
    const QString k = key(path);
    if (!n.damaged.contains(k) || n.kept.contains(k))
        return {};
    QFile original(k);
    if (!original.exists()) {
        // With no original there is nothing to preserve; marking it stops a file written here
        // later from being copied as the damaged one.
        n.kept << k;
        return {};
    }
    if (!original.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("壊れた設定ファイル「%1」を残せません。\r\n%2").arg(k, original.errorString()));
    const QByteArray contents = original.readAll();
    original.close();
    const QString copy = freeCopyName(k, contents);
    QFile existing(copy);
    if (!existing.exists()) {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(contents) != contents.size()
            || !out.flush()) {
            out.remove();
            throw AppError(QStringLiteral("壊れた設定ファイル「%1」を「%2」として残せません。").arg(k, copy));
        }
    }
    // Set only once the copy exists, so a call that raised is tried again next time.
    n.kept << k;
    return copy;
}

void ForgetDamagedFiles()
{
    Notes &n = notes();
    const QMutexLocker lock(&n.mutex);
    n.damaged.clear();
    n.untold.clear();
    n.kept.clear();
}

/*
 * Starts the desktop's opener on a file and reads the outcome from its exit: a normal end with
 * code 0 counts as handed on, and other outcomes give the same message for the user.
 */
#include "maintenance/InstallerOpener.h"

#include <QProcess>
#include <QStandardPaths>

QString InstallerOpener::noInstallerText()
{
    return QStringLiteral("このPCにはダウンロードしたパッケージを開くインストーラがありません。");
}

InstallerOpener::Result InstallerOpener::open(const QString &path, int timeoutMs)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return { false, noInstallerText() };
    QProcess opener;
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(gio, { QStringLiteral("open"), path });
    if (!opener.waitForStarted(timeoutMs))
        return { false, noInstallerText() };
    if (!opener.waitForFinished(timeoutMs)) {
        // A hanging opener is ended and given a second to exit before its QProcess is destroyed.
        opener.kill();
        opener.waitForFinished(1000);
        return { false, noInstallerText() };
    }
    if (opener.exitStatus() != QProcess::NormalExit || opener.exitCode() != 0)
        return { false, noInstallerText() };
    return { true, QString() };
}

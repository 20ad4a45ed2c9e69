/*
 * Runs a child process, gathers its merged stdout and stderr, and packs the text and exit code
 * into a RunResult. Handlers for finish, failed start and the deadline quit a local event loop;
 * timedOut then decides whether the child is killed and whether its exit code counts.
 */
#include "shared/RunAndCaptureOutput.h"

#include "shared/TerminationSignals.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

RunResult RunAndCaptureOutput(const QString &program, const QStringList &arguments, RunOptions options)
{
    RunResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier(UnblockTerminationSignals); // gbak and openssl end at SIGTERM
    if (!options.environment.isEmpty())
        process.setProcessEnvironment(options.environment);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);

    QByteArray output;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&process, &QProcess::readyRead, &loop, [&] { output += process.readAll(); });
    QObject::connect(&process, &QProcess::finished, &loop, [&] { loop.quit(); });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        loop.quit();
    });

    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;
    if (options.input) {
        process.write(*options.input);
        options.input->fill('\0');
    }
    process.closeWriteChannel();

    // A short program can end while its start is awaited. Its quit() would then come before exec()
    // and be lost, so the loop is entered only for a live child.
    if (process.state() != QProcess::NotRunning) {
        deadline.start(options.timeoutMs);
        loop.exec(QEventLoop::ExcludeSocketNotifiers);
    }
    if (result.timedOut) {
        process.kill();
        process.waitForFinished(5000);
    }
    output += process.readAll();
    // After a timeout or a crash exitCode stays -1.
    if (!result.timedOut && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    // Decoded in one piece, since a multibyte character may be split between two reads.
    result.output = QString::fromLocal8Bit(output);
    return result;
}

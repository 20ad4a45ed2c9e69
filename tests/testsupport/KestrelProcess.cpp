/*
 * Starts the program without waiting for it; WaitUntil then polls for the effect a test expects.
 */
#include "KestrelProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTest>

void StartKestrelProcess(QProcess &process, const QString &program, const QString &runtimeFolder,
    const std::map<QString, QString> &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so a test can override the values set above.
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(program, {});
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    // Asked once more, so a condition met during the last wait still counts.
    return done();
}

#pragma once

#include <QProcess>
#include <QString>
#include <functional>
#include <map>

// Starts a build of the real program (kestrel, or the probe that closes itself) as the current user
// under the test's home, offscreen, with a single-instance folder of its own and `extra` variables.
void StartKestrelProcess(QProcess &process, const QString &program, const QString &runtimeFolder,
    const std::map<QString, QString> &extra = {});

// Runs events until `done` or the time is up; whether it is done.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);

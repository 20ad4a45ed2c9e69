#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

struct RunOptions {
    // Input for the program's stdin (a password, say); it is never logged. Without it stdin is closed.
    std::optional<QByteArray> input;
    // How long to wait for the program to end; it is ended after that.
    int timeoutMs = 30000;
    // The child's whole environment; empty: the caller's.
    QProcessEnvironment environment;
    QString workingFolder;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    // Everything the program wrote to stdout and stderr, in order.
    QString output;
};

// Runs a program with an argument list (never through a shell) and returns all it wrote. The
// caller's event loop keeps running while it waits, so windows stay responsive.
RunResult RunAndCaptureOutput(const QString &program, const QStringList &arguments, RunOptions options = {});

#pragma once

#include <QString>

// Hands a downloaded package to the desktop's handler for its type and tells whether one took it.
// The desktop's opener ("gio open") returns once the handler has been started, or fails at once
// when no program is registered for the file, so a PC without a package installer is told apart
// from one that started it.
class InstallerOpener {
public:
    struct Result {
        bool handed = false;
        QString reason; // why it was not handed on, for the user; empty when handed
    };

    // Runs the opener on the file and waits at most timeoutMs for its answer.
    static Result open(const QString &path, int timeoutMs = 20000);

    static QString noInstallerText();
};

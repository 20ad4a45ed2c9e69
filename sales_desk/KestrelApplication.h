#pragma once

class QWidget;
class SingleInstanceGuard;
class TkstlMainForm;

// Kestrel's program entry: the splash, the single-instance hand-over, the application's title and
// font, the sixteen windows, the message loop and the windows' destruction in reverse order.
// Needs no command-line argument. Returns the process's exit code.
int RunKestrel(int argc, char **argv);

// Decides at start whether this process goes on as the one instance. A second start asks the running
// instance to show its main window and returns false; when that instance does not answer within
// `timeoutMs` and still holds the lock, the user is told so first, after the splash (when given)
// has gone. An instance that ended meanwhile leaves this one to run as the first; one that is in or
// past its close is waited for up to `closeWaitMs`, and this one then runs as the first.
bool StartAsFirstInstance(
    SingleInstanceGuard &guard, int timeoutMs = 5000, QWidget *splash = nullptr, int closeWaitMs = 10000);

// What the running instance does when a second start asks for it: restore a minimised main window,
// show it when hidden, and bring it to the front.
void BringMainWindowForward(TkstlMainForm &mainForm);

#pragma once

class QProcess;

// What the tests' own servers on 127.0.0.1 share.

// A TCP port on 127.0.0.1 that nothing listens on just now (0 when none could be found).
int FreeLocalPort();
// Waits until the started server accepts connections on the port; false when it ends or the time
// runs out first.
bool WaitUntilListening(const QProcess &server, int port, int timeoutMs);
// Asks the server to end, and kills it when it does not within graceMs.
void StopServerProcess(QProcess &server, int graceMs);

#pragma once

class SingleInstanceGuard;

// Takes the single-instance lock "deVudu-Pantrix": true when this process is the one to run. A
// later start asks the running one to come to the front and then ends silently.
bool StartAsFirstPantrix(SingleInstanceGuard &guard, int timeoutMs = 5000);

// The whole program: application, guard, windows and loop. Returns the exit code.
int RunPantrix(int argc, char **argv);

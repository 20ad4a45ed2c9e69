#pragma once

class SingleInstanceGuard;

// Takes the single-instance lock "deVudu-Pantrix": true when this process is the one to run. A
// later start asks the running one to come to the front and then ends silently.
bool StartAsFirstPantrix(SingleInstanceGuard &guard, int timeoutMs = 5000);

// Message captions "Pantrix for Kestrel - " and the kind's word ("メッセージ" for a plain message).
void SetPantrixMessageCaptions();

// The whole program: application, guard, windows and loop. Returns the exit code.
int RunPantrix(int argc, char **argv);

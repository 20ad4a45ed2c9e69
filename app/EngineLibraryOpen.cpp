// Every dlopen() of the process comes here first (the program exports this symbol), so that the
// embedded engine's search for ICU is quick; everything else goes to the system's dlopen unchanged.
#include "shared/EngineIcuSearch.h"

extern "C" void *dlopen(const char *file, int mode)
{
    return EngineIcuSearch::open(file, mode);
}

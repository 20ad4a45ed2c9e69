#include "sales_desk/KestrelApplication.h"
#include "shared/TerminationSignals.h"

int main(int argc, char *argv[])
{
    BlockTerminationSignals(); // before any thread or engine attachment exists
    return RunKestrel(argc, argv);
}

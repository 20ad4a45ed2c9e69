#include "goods_editor/PantrixApplication.h"
#include "shared/TerminationSignals.h"

int main(int argc, char *argv[])
{
    BlockTerminationSignals(); // before any thread or engine attachment exists
    return RunPantrix(argc, argv);
}

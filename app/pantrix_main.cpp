#include "goods_editor/PantrixApplication.h"

int main(int argc, char *argv[])
{
    return RunPantrix(argc, argv);
}

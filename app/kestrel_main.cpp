#include "sales_desk/KestrelApplication.h"

int main(int argc, char *argv[])
{
    return RunKestrel(argc, argv);
}

// cli/main.cpp: the process entry.
#include "cli/entry.h"

int main(int argc, char **argv)
{
    return arcsift_main(argc, argv);
}

/*
 * Hands the command line to StartUp::main and returns its result as the exit code.
 */
#include "StartUp.h"

int main(int argc, char **argv)
{
    return StartUp::main(argc, argv);
}

/*
 * Hands the command line to RunProgram and returns its result as the exit code.
 */
#include "stowkeeper/stowkeeper_program.h"

int main(int argc, char* argv[])
{
    return ZolvaInstaller::Stowkeeper::RunProgram(argc, argv);
}

/*
 * Passes the arguments on and returns the run's result as the process exit code.
 */
#include "installer/installer_program.h"

int main(int argc, char* argv[])
{
    return ZolvaInstaller::InstallClient::RunInstallerProgram(argc, argv);
}

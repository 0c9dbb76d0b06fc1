#pragma once

namespace ZolvaInstaller::Core {
class CoreException;
class LogNamingPolicyUnified;
} // namespace ZolvaInstaller::Core

namespace ZolvaInstaller::InstallClient {

// The naming policy of the installer's logs ("installer"); the executors
// move its folder ("log-dir", the manifest's folder prefix).
extern Core::LogNamingPolicyUnified logNamingPolicy;

// One run of the installer program, from opening the main log to its
// closing line. Returns the exit code: 0 success, 1 failure, 2 cancel, 3 a
// command line that cannot be used, 4 administrator rights required.
int RunInstallerProgram(int argc, char* argv[]);

// The exit code of a run that ended with the exception: 3 for a command
// line that cannot be used, 1 for everything else.
int ExitCodeOf(const Core::CoreException& exception);

} // namespace ZolvaInstaller::InstallClient

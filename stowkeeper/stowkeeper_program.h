#pragma once

namespace ZolvaInstaller::Core {
class LogNamingPolicyUnified;
}

namespace ZolvaInstaller::Stowkeeper {

// The naming policy of the back end's logs ("stk"); the run moves its folder
// and adds ids to it as it learns them.
extern Core::LogNamingPolicyUnified logNamingPolicy;

// One run of the back end, from taking the single-instance lock to the
// closing log line: reads and checks the command line and carries out the
// package operation. Returns the process exit code: 0 success, 1 failure
// (also after the help text), 3 a command line that cannot be read or
// checked.
int RunProgram(int argc, char* argv[]);

} // namespace ZolvaInstaller::Stowkeeper

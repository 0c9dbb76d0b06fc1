#include "deploy-ledger/ledger.h"

#include <csignal>
#include <ctime>
#include <iostream>

namespace {

void IgnoreBrokenPipe(int) {}

// A closed pipe on the standard streams (output piped into "head") makes a
// write fail instead of ending the program before it has told its result;
// the programs it starts (none today) would find SIGPIPE at its default.
void CatchBrokenPipeSignal()
{
    struct sigaction action = {};
    action.sa_handler = &IgnoreBrokenPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    CatchBrokenPipeSignal();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return ZolvaInstaller::DeployLedger::Run(arguments, std::time(nullptr), std::cout, std::cerr);
}

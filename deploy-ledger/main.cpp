#include "deploy-ledger/ledger.h"

#include <ctime>
#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return ZolvaInstaller::DeployLedger::Run(arguments, std::time(nullptr), std::cout, std::cerr);
}

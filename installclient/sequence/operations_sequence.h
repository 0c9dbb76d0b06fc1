#pragma once

#include "installclient/installerstate/i_sequence_creator.h"
#include "installclient/operations/i_operation.h"
#include "installclient/sequence/package_assembly_data.h"

#include <QList>

#include <list>
#include <memory>

namespace ZolvaInstaller::InstallClient {

// The operations of one run in execution order, with one assembly record
// per package operation in the order they were appended. Destroying the
// sequence deletes every operation still in it.
struct OperationsSequence final : InstallerState::IOperationsSequence {
    std::list<std::unique_ptr<Operations::IOperation>> operations;
    QList<PackageAssemblyData> assemblyData;
    // Set when the sequence removes components and installs others: no
    // operation runs before every package operation's payloads have been
    // collected and verified, so that a payload that cannot be had ends the
    // run before anything is removed.
    bool collectBeforeRunning = false;
};

} // namespace ZolvaInstaller::InstallClient

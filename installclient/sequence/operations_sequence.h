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
};

} // namespace ZolvaInstaller::InstallClient

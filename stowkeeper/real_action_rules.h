#pragma once

#include "database/db/install_dir.h"
#include "database/db/product.h"
#include "database/package_status.h"
#include "datamodel/datamodel_enums.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "stowkeeper/real_action.h"

#include <QString>

#include <optional>

// The tables that turn a requested action and what the cache database records
// about the package into the run's real action. They read plain values only,
// log their reasoning and change nothing; the data manager feeds them and
// applies the one side effect (a locked installation directory).
namespace ZolvaInstaller::Stowkeeper::RealActionRules {

struct Inputs {
    // The "type" column of the package's component record: a manifest type
    // name; "product" makes a product package, any other (or none) a
    // component package. A name no manifest type has ends the decision with
    // the type mapper's exception.
    QString componentType;
    // The product this run works for.
    StowkeeperCommon::DB::Product product;
    // The database rows about the package, in database order, and whether
    // it is installed.
    StowkeeperCommon::PackageStatus status;
    // The requested installation directory; no value when the variable is
    // not set.
    std::optional<QString> installDir;
    // The type of the loaded package manifest (install only).
    DataModel::ManifestType packageType = DataModel::ManifestType::component;
    bool forced = false;
};

struct Decision {
    RealAction action = RealAction::None;
    // Set when the package cannot be installed anywhere but where it already
    // is: the directory of the first row, which the run must use instead of
    // the requested one.
    std::optional<StowkeeperCommon::DB::InstallDir> lockedInstallDir;
};

// Throws CoreException "Install dir variable is not initialized." for a
// component package without a requested directory.
Decision FromRequestedInstall(const Inputs& inputs);
RealAction FromRequestedRepair(const Inputs& inputs);
RealAction FromRequestedRemove(const Inputs& inputs);
RealAction FromRequestedUnRegister(const Inputs& inputs);

// Dispatches on the requested action: complete-session needs no status,
// anything unknown gives None.
Decision Decide(Core::CommandLine::RequestedAction requested, const Inputs& inputs);

} // namespace ZolvaInstaller::Stowkeeper::RealActionRules

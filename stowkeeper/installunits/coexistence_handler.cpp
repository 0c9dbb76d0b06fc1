/*
 * Walks the upgrade rules of a coexistence block, logs one warning per rule between a start and a
 * completion line, and returns true for an empty block too.
 */
#include "stowkeeper/installunits/coexistence_handler.h"

#include "core/log/log.h"
#include "datamodel/coexistence/coexistence.h"

namespace ZolvaInstaller::InstallUnits {

using Core::Log;

bool CoexistenceHandler::Execute(const DataModel::Coexistence& coexistence, MetaVariables::MetaVariablesManager*)
{
    Log::LogInfo("<CoexistenceHandler> Coexistence processing is started");
    for (const DataModel::Upgrade& upgrade : coexistence.GetUpgrades()) {
        // No type has an action here, MSI rules included.
        RecognizeUpgradeType(upgrade);
        Log::LogWarning("<CoexistenceHandler> Unknown upgrade type");
    }
    Log::LogInfo("<CoexistenceHandler> Coexistence processing is completed");
    return true;
}

int CoexistenceHandler::RecognizeUpgradeType(const DataModel::Upgrade& upgrade)
{
    // One filled field is enough: a rule with only a product code gives 0, one with all three
    // empty gives 3.
    if (!upgrade.GetMsiUpgradeCode().isEmpty() || !upgrade.GetMsiProductCode().isEmpty() ||
        !upgrade.GetMsiComponentCodes().isEmpty()) {
        return MsiUpgrade;
    }
    return UnknownUpgrade;
}

} // namespace ZolvaInstaller::InstallUnits

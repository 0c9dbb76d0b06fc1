#pragma once

namespace ZolvaInstaller::DataModel {
class Coexistence;
class Upgrade;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
} // namespace ZolvaInstaller::MetaVariables

namespace ZolvaInstaller::InstallUnits {

// Processes a package's coexistence block before it is installed. No kind of
// upgrade rule has an action on this platform: every rule is reported as of
// unknown type and nothing on the machine changes.
class CoexistenceHandler {
public:
    enum UpgradeType : int { MsiUpgrade = 0, UnknownUpgrade = 3 };

    // True when the block was processed. The variables are not read.
    static bool Execute(const DataModel::Coexistence& coexistence, MetaVariables::MetaVariablesManager* variables);
    // MsiUpgrade for a rule with an MSI upgrade code, product code or
    // component code; UnknownUpgrade otherwise.
    static int RecognizeUpgradeType(const DataModel::Upgrade& upgrade);
};

} // namespace ZolvaInstaller::InstallUnits

#pragma once

#include "datamodel/coexistence/upgrade.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// How a package lives together with installed software: side by side or
// not, and the upgrade rules.
class Coexistence {
public:
    explicit Coexistence(bool sxsMode) : sxsMode(sxsMode) {}

    // Appends; equal rules are all kept.
    void PushBackUpgrade(const Upgrade& upgrade) { upgrades.append(upgrade); }
    void SetSXSMode(bool sxsMode) { this->sxsMode = sxsMode; }

    QList<Upgrade> GetUpgrades() const { return upgrades; }
    bool IsSXSMode() const { return sxsMode; }

private:
    QList<Upgrade> upgrades;
    bool sxsMode;
};

} // namespace ZolvaInstaller::DataModel

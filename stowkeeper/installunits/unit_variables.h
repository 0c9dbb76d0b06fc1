#pragma once

#include <QString>

namespace ZolvaInstaller::InstallUnits {

// The variables a unit reads and resolves names through: the package
// variables of the run, handed in by the unit steps.
class IUnitVariables {
public:
    virtual ~IUnitVariables() = default;

    // The value of the variable as text; empty when it has none.
    virtual QString GetValue(const QString& name) = 0;
    // `text` with every name in square brackets replaced by its value, again
    // in the replacement until none is left. When a name has no value, `ok`
    // is false and `text` comes back as it was given.
    virtual QString ResolveAllNames(const QString& text, bool& ok) = 0;
};

} // namespace ZolvaInstaller::InstallUnits

#pragma once

#include <QString>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// The variable's value as text (its searcher may run); empty when it has no
// value or one that does not convert to text.
QString GetStringVariableValue(const QString& name, MetaVariables::MetaVariablesManager& variables);

} // namespace ZolvaInstaller::Stowkeeper::Sequence

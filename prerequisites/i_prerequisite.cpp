/*
 * Gives kinds that depend on nothing besides their id an empty input text.
 */
#include "prerequisites/i_prerequisite.h"

namespace ZolvaInstaller::PreRequisiteManager {

QString IPreRequisite::ResolvedInputs(MetaVariables::MetaVariablesManager& /*metaVariables*/) const
{
    return QString();
}

} // namespace ZolvaInstaller::PreRequisiteManager

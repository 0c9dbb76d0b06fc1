/*
 * Caches the administrator-rights answer in a function-local static, whose initialisation is
 * thread-safe.
 */
#include "datamodel/directories/role_dependent_data.h"

#include "core/utils/user_identity.h"

namespace ZolvaInstaller::DataModel {

bool InstallsPerMachine()
{
    static const bool perMachine = Core::Utils::HasAdminRights();
    return perMachine;
}

} // namespace ZolvaInstaller::DataModel

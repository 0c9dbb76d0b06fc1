// Prints which value of a per-machine/per-user pair this process takes:
// "machine" or "user".
#include "datamodel/directories/role_dependent_data.h"

#include <cstdio>

int main()
{
    ZolvaInstaller::DataModel::RoleDependentData<QString> pair;
    pair.SetPerMachine("machine");
    pair.SetPerUser("user");
    std::printf("%s\n", pair.GetCurrent().toUtf8().constData());
    return 0;
}

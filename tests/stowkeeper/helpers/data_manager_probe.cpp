// Prints where a data manager of a fresh process puts an instance: the
// instance's database file as the back-end manifest names it, then its
// unified-packages cache resolved, one per line. Whether the process has
// administrator rights is asked once per process, so tests start this
// program to see the answer of a user run next to an administrator run.
//
//   data_manager_probe <instance id>
// Exit code 0, or 1 with the reason on standard error.
#include "core/core_exception.h"
#include "core/utils/instance_locations.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "stowkeeper/data_manager.h"
#include "tests/support/test_package.h"

#include <cstdio>

using namespace ZolvaInstaller;
using Testing::TestPackage;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: data_manager_probe <instance id>\n", stderr);
        return 1;
    }
    try {
        Stowkeeper::DataManager manager;
        auto manifest = std::make_shared<DataModel::StowkeeperManifest>();
        DataModel::RoleDependentData<QString> database;
        database.SetPerMachine(TestPackage::DatabaseLocation(TestPackage::Role::PerMachine));
        database.SetPerUser(TestPackage::DatabaseLocation(TestPackage::Role::PerUser));
        DataModel::RoleDependentData<QString> cache;
        cache.SetPerMachine(TestPackage::UnifiedPackagesCacheLocation(TestPackage::Role::PerMachine));
        cache.SetPerUser(TestPackage::UnifiedPackagesCacheLocation(TestPackage::Role::PerUser));
        manifest->SetDatabaseLocation(database);
        manifest->SetUnifiedPackagesCacheLocation(cache);
        manager.stowkeeperManifest = manifest;
        manager.InitGlobalVars();
        manager.InitStowkeeperInstance(QString::fromLocal8Bit(argv[1]));
        std::printf("%s\n%s\n", manager.instance->GetDatabaseFile().toLocal8Bit().constData(),
                    manager.GetUnifiedPackagesCachePath().toLocal8Bit().constData());
        return 0;
    } catch (const Core::CoreException& e) {
        std::fprintf(stderr, "%s\n", e.GetReason().toLocal8Bit().constData());
        return 1;
    }
}

// Prints where a data manager of a fresh process puts an instance: the
// instance's database file as the back-end manifest names it, then its
// unified-packages cache resolved, then the shared manifest's path, one per
// line. Whether the process has administrator rights is asked once per
// process, so tests start this program to see the answer of a user run next
// to an administrator run.
//
//   data_manager_probe <trusted root PEM> <back-end manifest> <instance id>
// Exit code 0, or 1 with the reason on standard error.
#include "core/core_exception.h"
#include "core/utils/instance_locations.h"
#include "signature/verify_detached.h"
#include "stowkeeper/data_manager.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace ZolvaInstaller;

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fputs("usage: data_manager_probe <trusted root PEM> <back-end manifest> <instance id>\n", stderr);
        return 1;
    }
    std::ostringstream pem;
    pem << std::ifstream(argv[1], std::ios::binary).rdbuf();
    std::string error;
    if (!addCA(pem.str().c_str(), error)) {
        std::fprintf(stderr, "cannot trust the root: %s\n", error.c_str());
        return 1;
    }
    try {
        Stowkeeper::DataManager manager;
        manager.LoadStowkeeperManifest(QString::fromLocal8Bit(argv[2]));
        manager.InitStowkeeperInstance(QString::fromLocal8Bit(argv[3]));
        manager.LoadSharedManifest();
        std::printf("%s\n%s\n%s\n", manager.instance->GetDatabaseFile().toLocal8Bit().constData(),
                    manager.GetUnifiedPackagesCachePath().toLocal8Bit().constData(),
                    manager.sharedManifestPath.toLocal8Bit().constData());
        return 0;
    } catch (const Core::CoreException& e) {
        std::fprintf(stderr, "%s\n", e.GetReason().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

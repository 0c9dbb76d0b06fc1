// Builds a facade from an installer manifest in a fresh process, loads its
// configuration and prints where the four caches are:
//   installer_location_probe <installer.json> <root.pem> <perMachine 0|1> <log>
// The signer of the manifests chains to the root in <root.pem>; <log> is the
// main log. Prints "result=<return code>", then on success
// "installerCache=", "downloadCache=", "database=" and "packagesCache=" lines.
// Exits 0 when it could ask, 2 when something threw.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "installclient/facade/installer.h"
#include "signature/verify_detached.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <string>

using namespace ZolvaInstaller;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <installer.json> <root.pem> <0|1> <log>\n", argv[0]);
        return 2;
    }
    QFile pem(QString::fromLocal8Bit(argv[2]));
    std::string error;
    if (!pem.open(QIODevice::ReadOnly) || !addCA(pem.readAll().constData(), error)) {
        std::fprintf(stderr, "cannot trust the root: %s\n", error.c_str());
        return 2;
    }
    Core::Log::OpenLogFile(QString::fromLocal8Bit(argv[4]), false, false);

    try {
        InstallClient::Installer installer(QString::fromLocal8Bit(argv[1]));
        installer.CreateInstanceObject(QString());
        QString database;
        QString packagesCache;
        QObject::connect(&installer, &InstallClient::IInstaller::InitializeDirectorySetter,
                         [&](Core::Utils::LocationInstances* instances, Core::Utils::BaseInstance*) {
                             instances->Traverse([&](Core::Utils::BaseInstance* instance) {
                                 if (auto* stowkeeper = dynamic_cast<Core::Utils::StowkeeperInstance*>(instance);
                                     stowkeeper && instance->IsDefault()) {
                                     database = stowkeeper->GetDatabaseFile();
                                     packagesCache = stowkeeper->GetUnifiedPackagesCacheDir();
                                 }
                             });
                         });
        const Core::ReturnCode result = installer.LoadConfigurationManifests(std::string(argv[3]) == "1");
        std::printf("result=%d\n", int(result));
        if (result == Core::ReturnCode::Success) {
            auto* instance = dynamic_cast<Core::Utils::InstallerInstance*>(installer.GetCurrentInstance());
            std::printf("installerCache=%s\n", qPrintable(instance->GetInstallerCacheDir()));
            std::printf("downloadCache=%s\n", qPrintable(installer.GetDownloadCacheLocation()));
            std::printf("database=%s\n", qPrintable(database));
            std::printf("packagesCache=%s\n", qPrintable(packagesCache));
        }
    } catch (const Core::CoreException& exception) {
        std::printf("exception=%s\n", qPrintable(exception.GetReason()));
        return 2;
    }
    return 0;
}

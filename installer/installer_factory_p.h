#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallClient {

class IInstaller;

// The installer facade of a real run, for the installer manifest at the path.
std::unique_ptr<IInstaller> CreateRealInstaller(const QString& installerManifestPath);

} // namespace ZolvaInstaller::InstallClient

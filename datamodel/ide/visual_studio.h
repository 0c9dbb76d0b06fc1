#pragma once

#include "core/version.h"
#include "datamodel/ide/ide_client.h"
#include "datamodel/ide/vsix_package.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The Visual Studio part of a package's IDE integration, with the build-tools
// versions it supports.
class VisualStudio : public IDEClient<Core::Version, VSIXPackage> {
public:
    // Parses a version and appends it (repeats kept); the parser's
    // Core::LogicErrorException propagates.
    void PushBackSupportedBuildToolsVersion(const QString& version)
    {
        supportedBuildToolsVersions.append(Core::Version(version));
    }
    QList<Core::Version> GetSupportedBuildToolsVersions() const { return supportedBuildToolsVersions; }

private:
    QList<Core::Version> supportedBuildToolsVersions;
};

} // namespace ZolvaInstaller::DataModel

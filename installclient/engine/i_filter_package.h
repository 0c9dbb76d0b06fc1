#pragma once

#include "installclient/engine/i_ide_package.h"

#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// What the per-mode filter pipelines use of a product's package: its IDE
// side and state manifest, and where its manifest files are.
class IFilterPackage : public IIDEPackage {
public:
    // The package folder (absolute).
    virtual QString GetLocation() const = 0;
    // The content manifest files the package loaded, each once.
    virtual QStringList GetLoadedContentManifests() const = 0;
};

} // namespace ZolvaInstaller::InstallClient

#pragma once

#include "core/version.h"
#include "datamodel/display/display.h"
#include "datamodel/documents/startup_product.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A download-only selection: the packages downloaded, the product to start
// with and the display data.
class DownloadConfigurationManifest : public Manifest {
public:
    DownloadConfigurationManifest() { SetType(ManifestType::downloadconfig); }

    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    void SetManifestVersion(const QString& version);
    // Refuses a second header with the same id, an equal version and the same
    // language.
    void PushBackPackage(const Manifest& package);
    void SetStartupProduct(const StartupProduct& product) { startupProduct = product; }
    void SetDisplay(const Display& display) { this->display = display; }

    Core::Version GetManifestVersion() const { return manifestVersion; }
    QList<Manifest> GetPackages() const { return packages.Items(); }
    StartupProduct GetStartupProduct() const { return startupProduct; }
    Display GetDisplay() const { return display; }

private:
    Core::Version manifestVersion;
    StartupProduct startupProduct;
    IndexedList<Manifest, ListKey::WithVersion<ListKey::Id, ListKey::Language>> packages;
    Display display;
};

} // namespace ZolvaInstaller::DataModel

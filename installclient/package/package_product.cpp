// What a package tells of the products it offers: their size from the
// package states, their links from the package manifest.
#include "core/core_enums.h"
#include "core/log/log.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;

void Package::FillProductInstalledSize(Product* product) const
{
    // A null product is accepted, and one that is not installed keeps its size untouched.
    if (!product || !product->GetIsInstalled()) {
        return;
    }
    Log::LogInfo(QString("Update product '%1' installed size from state.json.").arg(product->GetId()));
    // Id, version and language must all match the key under which SetStateManifest indexed the
    // state. Without a match the product's size stays as it was.
    if (const DataModel::PackageState* state =
            packageStates.FindObject(product->GetId(), product->GetVersion(), product->GetLanguage())) {
        product->SetInstalledSize(state->GetInstallationSize());
    }
}

QList<DataModel::LinkResource> Package::GetProductLinks(const QString& id, const Core::Version& version,
                                                        const QString& language) const
{
    // Needs a loaded package manifest, as the result of GetManifest is used unchecked.
    for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& entry : GetManifest()->GetPackages()) {
        // The first entry with this id and version decides, whatever its own language; the
        // language argument only picks the localized resource within that entry's display.
        if (entry && entry->GetId() == id && entry->GetVersion() == version) {
            return entry->GetDisplay().GetLocalizedResource(language).GetLinks();
        }
    }
    Log::LogWarning("No link resources found for '{}'.",
                    DataModel::Manifest::GenerateObjectId(id, version.ToString(), language));
    return {};
}

} // namespace ZolvaInstaller::InstallClient

/*
 * Ties one product of a package to its manifest and its component graph. The identity getters read
 * the current manifest and give empty values without one; CreateProductGraph loads the package,
 * asks it for a graph by that identity, then takes over the root component's manifest. A
 * Core::CoreException during loading is logged and becomes ReturnCode::Error.
 */
#include "installclient/package/product.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/package/package.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::ReturnCode;

Product::Product(Package* package, DataModel::UnifiedPackageManifest* manifest)
    : productManifest(manifest), package(package)
{
    // A null package is accepted here; LoadContent later answers it with an error.
    if (package) {
        connect(package, &Package::ProductDataLoadingStarted, this, &Product::ProductDataLoadingStarted);
    }
}

// Defined here because the unique_ptr to ComponentGraph needs the complete type to delete it.
Product::~Product() = default;

Index Product::GetIndex() const
{
    return {GetId(), GetVersion(), GetLanguage()};
}

QString Product::GetId() const
{
    return productManifest ? productManifest->GetId() : QString();
}

Core::Version Product::GetVersion() const
{
    return productManifest ? productManifest->GetVersion() : Core::Version();
}

QString Product::GetLanguage() const
{
    return productManifest ? productManifest->GetLanguage() : QString();
}

QString Product::Described() const
{
    return QString("id: '%1', version: '%2' and language: '%3'").arg(GetId(), GetVersion().ToString(), GetLanguage());
}

// Only Core::CoreException becomes a return code; another exception type passes through to the
// caller.
ReturnCode Product::LoadContent()
{
    if (!package) {
        Log::LogError(QString("Can't load package of product with %1, because package is nullptr").arg(Described()));
        return ReturnCode::Error;
    }
    try {
        package->LoadContent();
    } catch (const Core::CoreException& exception) {
        // The package has listed the reason as a user-interface error.
        Log::LogError(
            QString("Failed to load package of product with %1, error: '%2'").arg(Described(), exception.GetReason()));
        return ReturnCode::Error;
    }
    return ReturnCode::Success;
}

ReturnCode Product::CreateProductGraph()
{
    // The package's repeated load is cheap: unchanged content manifests are
    // not read again, so no cache is kept here.
    if (LoadContent() != ReturnCode::Success) {
        Log::LogError(QString("Can't create graph for package of product with %1, because package failed to load "
                              "content.")
                          .arg(Described()));
        return ReturnCode::Error;
    }
    // Checked after the load, so a repeated call still reports a load failure, while a graph
    // already built is kept and not replaced.
    if (graph) {
        return ReturnCode::Success;
    }
    // The package pointer cannot be null here, as LoadContent returned success.
    std::unique_ptr<ComponentGraph> built = package->CreateProductGraph(GetId(), GetVersion(), GetLanguage());
    if (!built || !built->root) {
        Log::LogError(QString("Failed to create graph for package of product with %1").arg(Described()));
        return ReturnCode::Error;
    }
    // Taken before anything changes, so a manifest that fails to load leaves
    // the product as it was.
    DataModel::UnifiedPackageManifest* rootManifest = built->root->GetManifest();
    graph = std::move(built);
    // Without a root manifest the previous one stays, so the identity getters keep answering.
    if (rootManifest) {
        productManifest = rootManifest;
    }
    return ReturnCode::Success;
}

} // namespace ZolvaInstaller::InstallClient

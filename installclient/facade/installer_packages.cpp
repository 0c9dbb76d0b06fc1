// Packages and products as the facade loads them, the active product and the
// initial download cache location.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/io_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/instance_locations.h"
#include "core/utils/signature_check.h"
#include "database/db/cache_database.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/filters/size_filter.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// The macro only marks the text for translation and leaves the literal as it is, which lets it be
// a constant. The translation happens when the exception is built; %1 then becomes the given path
// and %2 the manifest's file name, so translations must keep both.
constexpr const char* PackageFolderNotFound =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PackageFolderNotFound|Folder[%1]|Manifest[%2]]");
constexpr const char* PackagePathIsAFile =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[PackagePathIsAFile|Path[%1]|Manifest[%2]]");

} // namespace

// Checks a folder and adds its package to the pool. The order matters: existence and kind of the
// path, presence of the manifest, then the signature, and only after that is a pool object
// created. A refused folder thus leaves no trace in the pool. The returned package belongs to the
// pool.
Package* Installer::CreatePackage(const QString& path)
{
    Log::LogInfo(QString("Create package from '%1'").arg(path));
    const QString manifestPath = Core::IO::JoinPath(path, Core::packageManifestFileName);
    const QFileInfo given(path);
    if (!given.exists()) {
        throw Core::IO::IOException(Core::UserVisibleStringsBase::Translate(PackageFolderNotFound)
                                        .arg(path, Core::packageManifestFileName));
    }
    if (!given.isDir()) {
        throw Core::IO::IOException(Core::UserVisibleStringsBase::Translate(PackagePathIsAFile)
                                        .arg(path, Core::packageManifestFileName));
    }
    const QDir folder(path);
    if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ||
        !QFileInfo::exists(manifestPath)) {
        throw Core::IO::IOException(QString("No package manifest found '%1'").arg(path));
    }
    // The refusal is shown to the user right here and thrown as its own exception type, which lets
    // LoadPackage tell it from other errors and not show it a second time.
    if (!Core::Utils::Signature::Verify(manifestPath)) {
        // Two lines: the file and the rule it broke (no signature file,
        // changed bytes, no trusted root, a foreign organisation, a
        // certificate not issued for code signing, ...).
        Log::LogUserInterfaceError(QString("Signature verification failed.\n%1")
                                       .arg(Core::Utils::Signature::DescribeRefusal(manifestPath)));
        throw Core::SignatureException(QString("Invalid signature of package manifest '%1'").arg(manifestPath));
    }

    Package* package = packagesPool->NewObject(manifestPath, metaVariables);
    // The download configuration and the state manifest are both optional: a missing file is
    // skipped without a message. They are attached before the products are loaded from the
    // package.
    const QString downloadConfig = Core::IO::JoinPath(path, Core::downloadConfigurationManifestFileName);
    if (QFileInfo::exists(downloadConfig)) {
        package->SetDownloadConfig(downloadConfig);
    }
    const QString stateManifest = Core::IO::JoinPath(path, Core::stateManifestFileName);
    if (QFileInfo::exists(stateManifest)) {
        package->SetStateManifest(stateManifest);
    }
    LoadProductsFromPackage(package);
    return package;
}

// Creates a pooled product for each product entry of the package and fills in its installed state
// and size. It throws if the back-end handle or the package is missing. A product the pool cannot
// create is logged and skipped, and the rest still load.
void Installer::LoadProductsFromPackage(Package* package)
{
    // Products take their installed state from the back end's database;
    // without the handle there is none to ask.
    if (!stowkeeperHandle) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot load products from package: stowkeeper handle is not created, load the "
            "configuration manifests first.");
    }
    if (!package) {
        throw Core::InvalidOperationException("<Installer>: Cannot load products from package: package is null.");
    }
    for (const std::shared_ptr<DataModel::UnifiedPackageManifest>& entry : package->GetPackages()) {
        if (entry->GetType() != DataModel::ManifestType::product) {
            continue;
        }
        // The product receives a raw pointer to a manifest that the package's list shares.
        // Products must therefore not outlive their package, which is why Reload drops the
        // products first.
        Product* product = productsPool->NewObject(package, entry.get());
        if (!product) {
            Log::LogError("Cannot create Product in pool");
            continue;
        }
        // The unique connection keeps the signal from being forwarded twice should the pool hand
        // back a product that is already connected.
        connect(product, &Product::ProductDataLoadingStarted, this, &IInstaller::ProductDataLoadingStarted,
                Qt::UniqueConnection);
        stowkeeperHandle->FillProductStatus(*product);
        package->FillProductInstalledSize(product);
    }
}

// Loads a package from its folder and remembers the folder for Reload. Failures of type
// CoreException leave as a plain CoreException with the same reason, so callers cannot tell a
// signature refusal by its type.
void Installer::LoadPackage(const QString& path)
{
    Log::LogInfo(QString("<LoadPackage>: '%1'").arg(path));
    if (RefusedDuringRun("LoadPackage")) {
        return;
    }
    try {
        CreatePackage(path);
    } catch (const Core::SignatureException& exception) {
        // The refusal named the file and the rule; the same package fetched
        // again would be refused the same way.
        throw Core::CoreException(exception.GetReason());
    } catch (const Core::CoreException& exception) {
        // A package given by its folder is the packager's or the user's own:
        // what is wrong with it is said, not that it be downloaded again.
        Log::LogUserInterfaceError(exception.GetReason());
        throw Core::CoreException(exception.GetReason());
    }
    // Reached only when loading succeeded. After a failure the path of the last good package
    // stays, and Reload goes back to that one.
    packagePath = path;
}

// Rebuilds both pools from the remembered package and the installer cache. Pointers to products or
// packages obtained earlier are invalid afterwards; listeners learn of it through the signal at
// the end.
void Installer::Reload()
{
    if (RefusedDuringRun("Reload")) {
        return;
    }
    Log::LogInfo("Starting packages reload.");
    // The active product is a raw pointer into the pool, so it is cleared before the pool is
    // replaced. Doing it later would leave it dangling, and comparing or logging it would read
    // freed memory.
    SetActiveProduct(nullptr);
    // Products refer to their packages, so they go first.
    productsPool = std::make_unique<ProductsPool>();
    packagesPool = std::make_unique<UnifiedObjectsPool<Package>>();
    SetInstallerMode(Core::InstallMode::None);
    if (!packagePath.isEmpty()) {
        Log::LogInfo(QString("Loading package from '%1'").arg(packagePath));
        LoadPackage(packagePath);
    }
    LoadInstallerCache();
    emit installedProductsChanged();
    Log::LogInfo("Packages are reloaded.");
}

// Makes a pooled product active, or none when given null. The pointer is stored without ownership,
// so the product has to stay in the pool while it is active.
void Installer::SetActiveProduct(Product* product)
{
    // Products are compared by index, not by address. An equal one returns before the run check,
    // so naming the current product again during a run is accepted silently, with no signal.
    if (activeProduct && product && activeProduct->GetIndex() == product->GetIndex()) {
        return;
    }
    if (RefusedDuringRun("SetActiveProduct")) {
        return;
    }
    // A graph load works on the active product; the change waits for it.
    WaitForProductLoad();
    activeProduct = product;
    Log::LogInfo(QString("Active product is set to '%1'").arg(product ? ObjectIdOf(product->GetIndex()) : "null"));
    emit currentProductChanged();
}

void Installer::ResetSizeFilter()
{
    sizeFilter.reset();
}

Core::Utils::BaseInstance* Installer::GetCurrentInstance() const
{
    return currentInstance.get();
}

// Sets the starting value of the download cache. Packages recorded for this installer in the
// database take precedence and lock the location; otherwise the current instance's default is
// resolved and used.
void Installer::SetDownloadCacheLocation()
{
    if (RefusedDuringRun("SetDownloadCacheLocation")) {
        return;
    }
    if (installerManifest && stowkeeperHandle && stowkeeperHandle->GetDB()) {
        // Packages this installer put into the database keep their cache.
        const QList<StowkeeperCommon::DB::PackageRecord> records =
            stowkeeperHandle->GetDB()->GetPackagesByInstallerId(installerManifest->GetId());
        // The first record decides the path for all of them. The lock is set here and not released
        // in this method, so later calls skip the default below.
        if (!records.isEmpty()) {
            downloadCacheLocationLocked = true;
            downloadCacheLocation = records.first().GetDownloadCachePath();
        }
    }
    if (!downloadCacheLocationLocked) {
        if (!installerManifest || !metaVariables || !currentInstance) {
            Log::LogError("Failed to set path to installer download cache location.");
            return;
        }
        bool resolved = false;
        const QString location =
            Core::IO::GetAbsolutePath(metaVariables->ResolveAllNames(currentInstance->GetDownloadCacheDir(), resolved));
        // With an unresolved variable the former location is kept; the partly resolved text goes
        // only into the error line.
        if (!resolved) {
            Log::LogError(QString("Failed to resolve path to installer download cache location: '%1'").arg(location));
            return;
        }
        downloadCacheLocation = location;
    }
    Log::LogInfo(QString("Set initial value of download cache location to '%1'.").arg(downloadCacheLocation));
}

// Made absolute on each read, because a path taken from the database is stored as it was recorded,
// while the default was already made absolute.
QString Installer::GetDownloadCacheLocation() const
{
    return Core::IO::GetAbsolutePath(downloadCacheLocation);
}

bool Installer::IsDownloadCacheLocationLocked() const
{
    return downloadCacheLocationLocked;
}

} // namespace ZolvaInstaller::InstallClient

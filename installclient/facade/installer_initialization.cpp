// Bringing a run from a fresh facade to the point where packages can be
// loaded: the installer manifest, the instance, the configuration of caches
// and back end, the installer cache, and the version queries.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/single_instance.h"
#include "core/utils/user_identity.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "installclient/package/installer_cache_copy.h"
#include "installclient/stowkeeper.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// LoadInstallerCache shows the user this fixed text for each cached package that fails to load;
// the exception's own reason goes only to the log.
const QString failedToLoadPackage = QStringLiteral(
    "Failed to load package.\nTry to download full installer package from remote source again and re-start "
    "installation.");

// Initialize renders this one list twice, as HTML paragraphs and as indented plain lines, so a
// change of wording here reaches both forms.
const QStringList consentParagraphs{
    QStringLiteral(
        "To improve our software and customer experience, Zolva may collect technical information about your "
        "software installation and runtime status (such as installation metrics, license/support types, software "
        "SKU/serial, counters, flags, and timestamps), and development environment (such as operating system, CPU "
        "architecture, last 4-digits of the MAC address, 3rd party API usage and other Zolva products installed). "
        "(\"Information\")."),
    QStringLiteral("Information that cannot be linked to an identifiable person may be retained by Zolva as long as "
                   "it is necessary to support the software."),
    QStringLiteral("You can revoke your consent at any time by removing the \"~/zolva/yopa\" file. To remove the "
                   "file, please open a macOS or Linux terminal, go to the folder \"~/zolva\" and delete the "
                   "\"yopa\" file."),
};

// The host is a build setting.
const QString makerSite = QStringLiteral(ZOLVA_MAKER_SITE);

// The version getters return a default version when their manifest is not there yet; if its text
// is empty, the log shows the placeholder instead of a blank.
QString VersionText(const Core::Version& version)
{
    const QString text = version.ToString();
    return text.isEmpty() ? QStringLiteral("<Not defined>") : text;
}

} // namespace

// Has to run before LoadConfigurationManifests, GetLogFolderPrefix and GetAdminRightsRequired,
// which use the installer manifest without testing for null. Nothing is stored and no variable is
// set until the manifest has been read and found to list a payload; a failure before that is shown
// to the user and thrown.
void Installer::Initialize()
{
    Log::LogInfo(QString("Load installer manifest from '%1'").arg(installerManifestPath));
    // Held locally until it has passed both checks, so a failed call leaves the member as it was.
    std::unique_ptr<DataModel::InstallerManifest> manifest;
    try {
        manifest = ManifestLoader::FromFileChecked<DataModel::InstallerManifest>(installerManifestPath);
    } catch (const Core::CoreException& exception) {
        Log::LogUserInterfaceError(exception.GetReason());
        // Only the reason is carried over: callers see a plain CoreException whatever derived type
        // the loader threw, whereas the payload check below throws MalformedPackageException.
        throw Core::CoreException(exception.GetReason());
    }
    // The first payload is the installer's own executable; a manifest
    // without one cannot describe this installer.
    if (manifest->GetPayloads().isEmpty()) {
        const QString reason = QString("Installer manifest '%1' lists no payload: the installer executable is unknown.")
                                   .arg(installerManifestPath);
        Log::LogUserInterfaceError(reason);
        throw Core::MalformedPackageException(reason);
    }
    installerManifest = std::move(manifest);

    // The payload folder is the one that holds the manifest: '/opt/pkg/installer.json' gives
    // '/opt/pkg'. A relative manifest path is made absolute against the working folder.
    metaVariables->SetVariable(Core::payloadVariableName, QFileInfo(installerManifestPath).absolutePath());
    // first() needs a non-empty list, which the check above has established.
    const QString executableName = installerManifest->GetPayloads().first().GetFileName();
    metaVariables->SetVariable(Core::installerExecutableFileVariableName, executableName);
    const QString location = QDir::toNativeSeparators(Core::Utils::ApplicationStartupPath());
    metaVariables->SetVariable(Core::installerLocationVariableName, location);
    Log::LogUserCommonInfo(
        QString("Installer executable location is %1, version is %2")
            .arg(Core::IO::JoinPath(location, executableName), installerManifest->GetVersion().ToString()));

    // The loop appends, so without the clear a second Initialize would show the paragraphs twice.
    yopaText.clear();
    for (const QString& paragraph : consentParagraphs) {
        yopaText += "<p>" + paragraph + "</p>";
    }
    // join puts a line break between paragraphs and none after the last one.
    QStringList plain;
    for (const QString& paragraph : consentParagraphs) {
        plain << "  " + paragraph;
    }
    yopaPlainText = plain.join('\n');

    installationGuideLink =
        QUrl(makerSite + "/content/www/us/en/developer/articles/guide/installation-guide-for-korvex-toolkits.html");
    generalDeveloperForumPage = QUrl(makerSite + "/content/www/us/en/developer/tools/korvex/support.html");
}

void Installer::SetLogDir(const QString& path)
{
    logDir = path;
}

// LoadConfigurationManifests and LoadInstallerCache throw until this has been called. A second
// call destroys the former instance object, so LoadConfigurationManifests has to run again: it
// gives the new object its cache folders and announces its pointer.
void Installer::CreateInstanceObject(const QString& id)
{
    if (RefusedDuringRun("CreateInstanceObject")) {
        return;
    }
    Log::LogInfo(QString("Creating instance object with instanceId='%1'").arg(id));
    instanceId = id;
    currentInstance = std::make_unique<Core::Utils::InstallerInstance>(instanceId);
    metaVariables->SetVariable(Core::instanceIdVariableName, instanceId);
}

// Admin rights outweigh the argument: with perMachine false, a process that has them still gets
// the per-machine path. The per-user path is chosen only when both conditions are false.
QString Installer::ByRole(const DataModel::RoleDependentData<QString>& location, bool perMachine) const
{
    return perMachine || Core::Utils::HasAdminRights() ? location.GetPerMachine() : location.GetPerUser();
}

// Needs Initialize and CreateInstanceObject first. The refusals, by return code or by exception,
// all come before the first change of state, so a caller told AdminRightsRequired can call again
// with other rights. After that the order is fixed: cache variable, back end handle, version log,
// location instances, lock, signal.
Core::ReturnCode Installer::LoadConfigurationManifests(bool perMachine)
{
    if (RefusedDuringRun("LoadConfigurationManifests")) {
        return Core::ReturnCode::Error;
    }
    // A per-machine request skips this test; a per-user one is turned away only if the manifest
    // demands admin rights and the process lacks them.
    if (!perMachine && GetAdminRightsRequired() && !Core::Utils::HasAdminRights()) {
        Log::LogWarning("Admin rights required");
        return Core::ReturnCode::AdminRightsRequired;
    }
    const QList<std::shared_ptr<DataModel::Manifest>> packages = installerManifest->GetPackages();
    if (packages.isEmpty()) {
        Log::LogError("Stowkeeper manifest section is empty or not parsed");
        return Core::ReturnCode::Error;
    }
    // A missing instance means the calls came in the wrong order, so it is thrown, while a
    // manifest without packages is reported by return code.
    if (!currentInstance) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot load configuration manifests: instance object is not created.");
    }

    // The instance receives the location as the manifest writes it, with variable names still in
    // it; InstallerCacheFolder renders them when the folder is needed.
    const QString installerCache = ByRole(installerManifest->GetInstallerCacheLocation(), perMachine);
    currentInstance->SetManifestInstallerCacheDir(QDir(installerCache));
    currentInstance->SetManifestDownloadCacheDir(
        QDir(ByRole(installerManifest->GetDownloadCacheLocation(), perMachine)));
    // The variable and the location instances below work with real paths, so here the names are
    // resolved.
    const QString installerCacheRoot = metaVariables->ResolveAllNames(installerCache);
    metaVariables->SetVariable(Core::installerCacheRootPath, installerCacheRoot);

    // Only the first package is used, and the cast is not checked at run time: the first entry of
    // the section has to be the back end's manifest.
    stowkeeperHandle =
        std::make_unique<Stowkeeper>(std::static_pointer_cast<DataModel::StowkeeperManifest>(packages.first()).get(),
                                     metaVariables.get(), instanceId, perMachine);
    // Runs after the handle exists, because GetStowkeeperVersion reads the manifest through it;
    // earlier, the log would get a warning and no back end version.
    LogInstallerInfo();
    SetDownloadCacheLocation();

    const DataModel::StowkeeperManifest* backEnd = stowkeeperHandle->GetManifest();
    const QString packagesCache =
        metaVariables->ResolveAllNames(ByRole(backEnd->GetUnifiedPackagesCacheLocation(), perMachine));
    const QString database = metaVariables->ResolveAllNames(ByRole(backEnd->GetDatabaseLocation(), perMachine));
    // Any former location instances are destroyed here, so pointers to them taken from an earlier
    // call end with this line.
    locationInstances = std::make_unique<Core::Utils::LocationInstances>(QDir(installerCacheRoot));
    locationInstances->InitializeStowkeeperInstances(QDir(packagesCache), QFileInfo(database));
    // One lock for every run over this state, whatever its runtime folder:
    // beside the default instance's database, which holds the other
    // instances' databases below it.
    Core::Utils::ApplicationInstance::PlaceInstallerLock(QFileInfo(Core::IO::GetAbsolutePath(database)).absolutePath());

    // Sent last, when both objects are set up. The receivers get raw pointers; the facade keeps
    // ownership.
    emit InitializeDirectorySetter(locationInstances.get(), currentInstance.get());
    return Core::ReturnCode::Success;
}

// Needs both the instance and the installer manifest. The result is the cache root plus the
// installer's id: root '/var/cache/inst' and id 'abc' give '/var/cache/inst/abc'.
QString Installer::InstallerCacheFolder() const
{
    QString folder = MetaVariables::Render(currentInstance->GetInstallerCacheDir(), *metaVariables);
    folder = Core::IO::GetAbsolutePath(Core::IO::JoinPath(folder, installerManifest->GetId()));
    // The second rendering is for variable names that the id brought in; the first one saw only
    // the root.
    return Core::IO::GetAbsolutePath(MetaVariables::Render(folder, *metaVariables));
}

// Turns each folder below the installer cache into a package. A missing or empty cache is normal,
// as on a first run, and leaves without an error.
void Installer::LoadInstallerCache()
{
    if (RefusedDuringRun("LoadInstallerCache")) {
        return;
    }
    if (!currentInstance) {
        throw Core::InvalidOperationException(
            "<Installer>: Cannot load installer cache: instance object is not created.");
    }
    const QString folder = InstallerCacheFolder();
    const QDir cache(folder);
    // Hidden and System are named because QDir otherwise leaves such entries out, and a cache
    // holding only those would count as empty.
    if (!cache.exists() || cache.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        Log::LogInfo("Installer cache directory is not exist or empty");
        return;
    }
    Log::LogInfo(QString("Found installer cache directory, load packages '%1'").arg(folder));
    // Loose files are passed over, since a cached package is a folder. With NoSort the order is
    // whatever the file system gives, so nothing may depend on which package loads first.
    const QFileInfoList entries = cache.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (IsCopyBeingRemoved(entry.fileName())) {
            // What a removal cut short left of a copy it was deleting: no
            // package any more (FinishCutShortRun takes the rest).
            Log::LogInfo(QString("'%1' is the rest of a removed package's copy; it is not loaded.")
                             .arg(entry.absoluteFilePath()));
            continue;
        }
        // The try stands inside the loop so that one damaged copy costs only itself: the entries
        // after it are still loaded.
        try {
            CreatePackage(entry.absoluteFilePath());
        } catch (const Core::CoreException& exception) {
            Log::LogError(
                QString("Cannot load cached package '%1': %2").arg(entry.absoluteFilePath(), exception.GetReason()));
            Log::LogUserInterfaceError(failedToLoadPackage);
        }
    }
}

QString Installer::GetLogFolderPrefix() const
{
    return installerManifest->GetLogFolderPrefix();
}

bool Installer::GetAdminRightsRequired() const
{
    return installerManifest->GetAdminRightsRequired();
}

// Usable before Initialize: it then warns and returns a default version instead of failing, which
// VersionText can turn into a placeholder.
Core::Version Installer::GetInstallerVersion()
{
    if (!installerManifest) {
        Log::LogWarning("Cannot get installer version: installer manifest is not initialized.");
        return {};
    }
    return installerManifest->GetVersion();
}

QList<DataModel::CheckSum> Installer::GetInstallerCheckSums()
{
    if (!installerManifest) {
        Log::LogWarning("Cannot get installer integrity data: installer manifest is not initialized.");
        return {};
    }
    const QList<DataModel::Payload> payloads = installerManifest->GetPayloads();
    // Only the first payload counts, because that is the installer's executable; the sums of
    // further payloads are not returned.
    return payloads.isEmpty() ? QList<DataModel::CheckSum>() : payloads.first().GetCheckSums();
}

// Has a value only once LoadConfigurationManifests has made the handle; before that it warns and
// returns a default version.
Core::Version Installer::GetStowkeeperVersion()
{
    if (!stowkeeperHandle || !stowkeeperHandle->GetManifest()) {
        Log::LogWarning("Cannot get stowkeeper version: stowkeeper manifest is not initialized.");
        return {};
    }
    return stowkeeperHandle->GetManifest()->GetVersion();
}

void Installer::LogInstallerInfo()
{
    const QString installerVersion = VersionText(GetInstallerVersion());
    const QString stowkeeperVersion = VersionText(GetStowkeeperVersion());
    const QString sdkVersion = VersionText(Core::GetSdkVersion());
    const QString stars(60, '*');
    // The empty strings at both ends set the banner apart from the log lines around it.
    for (const QString& line : {QString(), stars, QString("              Installer version: %1").arg(installerVersion),
                                QString("          Installer SDK version: %1").arg(sdkVersion),
                                QString("        Stowkeeper version: %1").arg(stowkeeperVersion), stars, QString()}) {
        Log::LogUserInfo(line);
    }
}

} // namespace ZolvaInstaller::InstallClient

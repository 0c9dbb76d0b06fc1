/*
 * Turns a parsed command line into one executed action. A shared data manager carries the state:
 * Initialize fills it with the requested action, the package's manifest, its registrations and its
 * folders, and Execute derives the real action from it and runs the object that a factory map
 * gives for it. Initialize opens the cache database itself and throws unless the instance and the
 * back end's own manifest are loaded already; Execute works on what Initialize left behind. An
 * install takes its data from the command line and the manifest, while the other package actions
 * prefer what the database recorded.
 */
#include "stowkeeper/package_processor.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/cache_folder_lock.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/utils/instance_locations.h"
#include "core/utils/name_checks.h"
#include "core/utils/user_identity.h"
#include "core/version.h"
#include "database/db/cache_database.h"
#include "database/db/installed_component_folders.h"
#include "database/db/product.h"
#include "database/package_status.h"
#include "database/session.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/searchers_initializer.h"
#include "stowkeeper/actions/complete_session_action.h"
#include "stowkeeper/actions/install_action.h"
#include "stowkeeper/actions/register_action.h"
#include "stowkeeper/actions/remove_action.h"
#include "stowkeeper/actions/repair_action.h"
#include "stowkeeper/actions/unregister_action.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/registered_file_lists.h"
#include "stowkeeper/installunits/scratch_folder.h"
#include "stowkeeper/proxy_environment.h"
#include "stowkeeper/real_action_name.h"
#include "stowkeeper/sequence/cut_short_removal.h"
#include "stowkeeper/sequence/download_cache_references.h"
#include "stowkeeper/sequence/remove_download_cache_step.h"
#include "stowkeeper/sequence/remove_package_cache_step.h"
#include "stowkeeper/sequence/step_data.h"
#include "stowkeeper/stowkeeper_program.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::Stowkeeper {

namespace {

using Core::Log;
using Core::CommandLine::RequestedAction;
using Core::CommandLine::StowkeeperCommandLineParser;
using Parser = StowkeeperCommandLineParser;

// Tells InitializeFromRegistrations whether a recorded component is itself a product. An empty
// type counts as no product and is settled before the mapper sees it.
bool IsProductType(const QString& typeName)
{
    return !typeName.isEmpty() &&
           DataModel::ManifestTypeMapper::FromString(typeName) == DataModel::ManifestType::product;
}

// Wraps the constructor of one action class in the common factory signature, so that the map below
// can hold unrelated classes. The action gets plain pointers and owns neither object, so it must
// not outlive the processor that lends them.
template <class Action> PackageProcessor::ActionFactory Factory()
{
    return [](DataManager* dataManager, StowkeeperCommon::DB::CacheDatabase* database) {
        return std::make_unique<Action>(dataManager, database);
    };
}

} // namespace

// A real action without an entry here makes Execute log a warning and return without doing
// anything, so a new action class takes effect only once it is added to this map.
const std::map<RealAction, PackageProcessor::ActionFactory> PackageProcessor::actionFactories = {
    {RealAction::Install, Factory<InstallAction>()},
    {RealAction::Repair, Factory<RepairAction>()},
    {RealAction::Remove, Factory<RemoveAction>()},
    {RealAction::RegisterOnly, Factory<RegisterAction>()},
    {RealAction::UnRegisterOnly, Factory<UnregisterAction>()},
    {RealAction::CompleteSession, Factory<CompleteSessionAction>()},
};

PackageProcessor::PackageProcessor()
    : dataManager(std::make_shared<DataManager>()), ownManifestFileName(Core::stowkeeperManifestFileName)
{
    NormalizeProxyEnvironment();
}

PackageProcessor::~PackageProcessor()
{
    // The callback set in Initialize captures this object and reads its database, so it has to be
    // replaced before the database is gone.
    InstallUnits::UseRegistrationsOfFileLists({});
    // Built over the database object, so it goes first. The resets follow the reverse order of the
    // members' declaration; keep the two in step when a member is added.
    installedComponents.reset();
    database.reset();
    // This drops the processor's share of a shared pointer: the data manager is destroyed at this
    // point only when nobody else holds it. The lock is still held here, as its member is
    // destroyed after this body ends.
    dataManager.reset();
}

// Can be called again to reopen in another mode: the earlier connection and the view built over it
// are released before the new ones are made. The instance must exist, because the path of the file
// comes from it.
void PackageProcessor::OpenCacheDatabase(Core::Database::OpenMode mode)
{
    if (!dataManager->instance) {
        throw Core::InvalidOperationException(
            QStringLiteral("Cannot open the cache database, because stowkeeper instance has not been created yet."));
    }
    // Resolved before the old connection is dropped, so a failure to work out the path leaves that
    // connection as it was.
    const QString file = DatabaseFile();
    installedComponents.reset();
    database.reset();
    // Reading takes no lock; each other mode does, and before the file is opened. When the lock
    // cannot be had, the exception leaves both pointers empty, as they were reset above.
    if (mode != Core::Database::OpenMode::Read) {
        databaseLock.Take(file);
    }
    database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(file, mode);
    database->SetOnConflictAction(Core::Database::ConflictAction::Ignore);
    // Keeps working on the database object given here, so it has to be made anew whenever the
    // database is replaced.
    installedComponents = std::make_unique<StowkeeperCommon::DB::InstalledComponentFolders>(*database);
}

void PackageProcessor::LoadStowkeeperManifest()
{
    Log::LogInfo("Loading stowkeeper manifest to data manager.");
    dataManager->LoadStowkeeperManifest(Core::IO::JoinPath(Core::Utils::ApplicationStartupPath(), ownManifestFileName));
    Log::LogInfo("Loading stowkeeper manifest to data manager - completed!");
}

void PackageProcessor::InitStowkeeperInstance(const QString& instanceId)
{
    Log::LogInfo("Initializing stowkeeper instance");
    dataManager->InitStowkeeperInstance(instanceId);
    Log::LogInfo("Initializing stowkeeper instance - completed");
}

// The instance supplies the path with variable names still in it, and the global variables fill
// them in. The instance is used unchecked, so callers test it first: OpenCacheDatabase throws
// without one and LoadSharedManifest passes over the lock.
QString PackageProcessor::DatabaseFile() const
{
    return dataManager->globalVariables->ResolveAllNames(dataManager->instance->GetDatabaseFile());
}

void PackageProcessor::LoadSharedManifest()
{
    // The shared manifest lies beside the database: a run reads it only
    // under the lock, so that no run saves a copy older than another's.
    if (dataManager->instance) {
        // The same lock object and the same path as in OpenCacheDatabase. Without an instance
        // there is no path to lock, and the shared manifest is then loaded without the lock.
        databaseLock.Take(DatabaseFile());
    }
    Log::LogInfo("Loading shared manifest to data manager.");
    dataManager->LoadSharedManifest();
}

// Runs in a fixed order, as each step reads what earlier ones stored: the database first, then the
// log folder and session, the manifest, the package's status, and last the install folder and
// identities. CompleteSession leaves halfway, since it needs no package. An exception ends the
// run's preparation at the step that threw it.
void PackageProcessor::Initialize(const Parser& parser, bool chooseLogFolder)
{
    Log::LogInfo("Init stowkeeper data from command line options.");
    // Stored before anything else because the helper methods below read the requested action from
    // the data manager and not from the parser.
    dataManager->requestedAction = parser.GetAction();
    dataManager->SetAdditionalParameters(parser);

    Log::LogInfo("Open stowkeeper database connection and load package install status.");
    if (!dataManager->stowkeeperManifest) {
        throw Core::InvalidOperationException(
            QStringLiteral("Stowkeeper cannot be initialized, because STK manifest is not loaded."));
    }
    OpenCacheDatabase(Core::Database::OpenMode::ReadWrite);
    // Scratch data lives beside the database; what a killed run left there
    // goes now, after what a killed installation replaced is put back
    // (unless its package got registered).
    InstallUnits::UseScratchFolder(
        Core::IO::JoinPath(QFileInfo(database->GetDbLocation()).absolutePath(), Core::backEndScratchFolderName),
        [this](const QStringList& package) {
            // True means that the package counts as registered. A list that does not have exactly
            // three parts gives true at once, which also keeps at(2) within range: two parts never
            // reach the database, while three parts give true only when a row is found for them.
            return package.size() != 3 ||
                   !database->GetComponentStateByObjectId(package.at(0), package.at(1), package.at(2)).isEmpty();
        });
    // Only the file lists of registered packages keep what they name from
    // other removals; what removals cut short after their unregistration
    // left in the unified-packages cache goes now.
    InstallUnits::UseRegistrationsOfFileLists([this] {
        // The rows are read anew at each call, so the answer follows registrations that this run
        // adds or removes later.
        QList<InstallUnits::ListedRegistration> registrations;
        for (const StowkeeperCommon::DB::ComponentState& row : database->GetAllComponentStates()) {
            const StowkeeperCommon::DB::Component& component = std::get<0>(row);
            const StowkeeperCommon::DB::Product& product = std::get<1>(row);
            // Each entry joins the component's object id, the path of the install folder and the
            // product's object id. The third element of a row is the install folder, as the
            // unpacking in InitializeFromRegistrations shows. A row without a product id gets an
            // empty text in place of an object id made from empty parts.
            registrations.append({DataModel::Manifest::GenerateObjectId(component.GetId(), component.GetVersion(),
                                                                        component.GetLanguage()),
                                  std::get<2>(row).GetPath(),
                                  product.GetId().isEmpty()
                                      ? QString()
                                      : DataModel::Manifest::GenerateObjectId(product.GetId(), product.GetVersion(),
                                                                              product.GetLanguage())});
        }
        return registrations;
    });
    // Clearing leftovers is a side job: a CoreException here becomes a warning and the requested
    // action goes on. Other exception types still pass through.
    try {
        InstallUnits::RemoveLeftoversOfUnregisteredPackages(dataManager->GetUnifiedPackagesCachePath());
    } catch (const Core::CoreException& e) {
        Log::LogWarning(QString("What packages no longer registered left in the cache stays: %1").arg(e.GetReason()));
    }

    if (chooseLogFolder) {
        logNamingPolicy.SetLogFolderPrefix(dataManager->stowkeeperManifest->GetLogFolderPrefix());
        // The prefix is tried out first. When the log cannot move there, it is taken back, so that
        // the log-dir variable set below does not come from a folder that could not be used.
        if (!Log::UpdateLocation(logNamingPolicy)) {
            logNamingPolicy.SetLogFolderPrefix(QString());
        }
    }
    dataManager->globalVariables->SetVariable(QStringLiteral("log-dir"), logNamingPolicy.GetLogDir());

    if (parser.IsSet(Parser::IgnoreErrors)) {
        Log::LogInfo("Ignore installation errors option is set.");
        dataManager->SetIgnoreInstallationErrors(true);
    }
    const RequestedAction requested = dataManager->requestedAction;
    if (requested == RequestedAction::Install) {
        // Needs the open database, and comes before the manifest is read and the package data
        // filled, so an install into a conflicting folder stops early.
        CheckInstallDir(parser.GetValue(Parser::InstallDir), parser.GetValue(Parser::InstallDirId));
    }
    if (parser.IsSet(Parser::Session)) {
        Log::LogInfo("Session identifier is passed.");
        const QString sessionId = parser.GetValue(Parser::Session);
        // Has to be set before the CompleteSession branch below, which reads this variable back as
        // the id for the log.
        dataManager->globalVariables->SetVariable(QStringLiteral("session"), sessionId);
        // Independent of the log folder, which a run may not be able to use.
        dataManager->InitSession(sessionId, StowkeeperCommon::Session::StableFolder());
    }
    if (requested == RequestedAction::CompleteSession) {
        Log::LogInfo("Init stowkeeper data from command line options for CompleteSession action - completed!");
        ApplyLogId(dataManager->globalVariables->GetValue(QStringLiteral("session")).toString());
        return;
    }

    // The order of these three matters. The product data is what InitializeFromRegistrations
    // compares rows with, the manifest decides which identity QueryPackageStatus asks for, and the
    // status holds the rows that InitializeFromRegistrations walks through.
    InitializeProductData(parser);
    LoadUnifiedPackageManifest(parser);
    QueryPackageStatus(parser);

    if (requested == RequestedAction::Remove && parser.IsSet(Parser::DownloadCache)) {
        // What a removal cut short after its unregistration left is found
        // through the command line's download cache.
        dataManager->packageData.SetDownloadCachePath(parser.GetValue(Parser::DownloadCache));
    }
    if (requested == RequestedAction::Install) {
        Log::LogInfo("Intialize install dir, package and component data.");
        dataManager->SetInstallDir(parser.GetValue(Parser::InstallDirId), parser.GetValue(Parser::InstallDir));
        InitializePackageData(parser);
        InitializeComponentData(parser);
    } else {
        // The registrations come first because LoadManifestFromCacheFolders builds its paths from
        // the component and the cache folders they supply.
        InitializeFromRegistrations();
        if (!dataManager->unifiedPackageManifest) {
            LoadManifestFromCacheFolders();
        }
    }

    // Set on both ways here: QueryPackageStatus throws for an install without a manifest, and
    // LoadManifestFromCacheFolders throws when it finds none.
    const DataModel::UnifiedPackageManifest& manifest = *dataManager->unifiedPackageManifest;
    ApplyLogId(manifest.GetObjectId());
    if (requested == RequestedAction::Install) {
        // Before the package's state decides what this run does.
        Sequence::FinishCutShortRemoval(*dataManager, *database);
    }
    Log::LogInfo(QString("Install directory is initialized to: '%1'.").arg(dataManager->GetInstallDir()));
    StowkeeperCommon::UpdatePackageInstallStatus(manifest, *dataManager->packageVariables, dataManager->packageStatus);

    if (parser.IsSet(Parser::Force)) {
        Log::LogInfo("Force CLI argument is passed.");
        dataManager->SetForcedAction(true);
    }
    Log::LogInfo("Init stowkeeper data from command line options - completed!");
}

// Expects a completed Initialize. A run whose real action has no factory ends with a warning and
// no exception.
void PackageProcessor::Execute()
{
    Log::LogInfo("Init Unified Package status from cache and system databases.");
    dataManager->CalculateRealAction();
    // A removal that finds nothing to do may still have caches to clear. The real action stays
    // None afterwards, so the lookup below finds no factory and the run ends there.
    if (dataManager->realAction == RealAction::None && dataManager->requestedAction == RequestedAction::Remove) {
        FinishInterruptedRemoval();
    }
    const auto factory = actionFactories.find(dataManager->realAction);
    if (factory == actionFactories.end()) {
        Log::LogWarning(
            QString("%1 real action has no implementation.").arg(GetRealActionName(dataManager->realAction)));
        return;
    }
    // An install reads its payloads from the package's folder in the
    // download cache: held shared for the run, so that a removal by another
    // instance leaves it while this run uses it.
    Core::IO::CacheFolderLock downloadCacheLock;
    const QString downloadCache = dataManager->packageData.GetDownloadCachePath();
    // The requested action is tested, not the real one, so the folder is held whatever an install
    // request turned into.
    if (dataManager->requestedAction == RequestedAction::Install && !downloadCache.isEmpty() &&
        dataManager->unifiedPackageManifest) {
        downloadCacheLock = Core::IO::CacheFolderLock::Share(
            Core::IO::JoinPath(downloadCache, dataManager->unifiedPackageManifest->GetObjectId()));
    }
    // Declared after the folder lock and so destroyed before it: the folder stays held until the
    // action object is gone.
    const std::unique_ptr<Core::Sequence::IAction> action = factory->second(dataManager.get(), database.get());
    action->Execute();
    // Reached only when the action returned normally; after an exception the removal note stays.
    if (dataManager->realAction == RealAction::Repair) {
        // The package is in place again, whatever a removal cut short had
        // taken away.
        Sequence::ForgetRemovalNote(*dataManager);
    }
}

// Called from Execute when a removal has no real action. It takes the package's identity from the
// manifest if needed, makes sure that no registration is left, and then runs the two cache steps
// of a removal directly.
void PackageProcessor::FinishInterruptedRemoval()
{
    // A removal unregisters the package before it deletes its caches; one
    // cut short in between left caches that nothing registers any more.
    if (!dataManager->unifiedPackageManifest) {
        return;
    }
    const StowkeeperCommon::DB::Component& identity = Sequence::RegisteredIdentity(*dataManager);
    // With no matching row, InitializeFromRegistrations leaves the component data unfilled. The
    // manifest then supplies id, version and language for the check and the steps below.
    if (identity.GetId().isEmpty()) {
        const DataModel::UnifiedPackageManifest& manifest = *dataManager->unifiedPackageManifest;
        dataManager->componentData.SetId(manifest.GetId());
        dataManager->componentData.SetVersion(manifest.GetVersion().ToString());
        dataManager->componentData.SetLanguage(manifest.GetLanguage());
    }
    // A package that is still registered keeps its caches.
    if (Sequence::IsPackageStillRegisteredHere(database.get(), *dataManager)) {
        return;
    }
    // The start of this run removed the package's cache folder already when
    // the note of the removal was in it; the download cache is left.
    Log::LogInfo("The package is not registered; removing what a removal that did not finish may have left of its "
                 "caches.");
    // A CoreException from either step ends the clearing with a warning, so the run does not fail
    // over it. When the first step throws, the second is not run.
    try {
        Sequence::RemovePackageCacheStep(dataManager.get(), database.get(), "RemovePackageCache").Execute();
        Sequence::RemoveDownloadCacheStep(dataManager.get(), database.get(), "RemoveDownloadCache").Execute();
    } catch (const Core::CoreException& e) {
        Log::LogWarning(QString("The caches left by an earlier removal stay: %1").arg(e.GetReason()));
    }
}

// For actions other than an install, these three values pick the registration to work on. For an
// install of a product package, InitializeComponentData replaces them with the manifest's own.
void PackageProcessor::InitializeProductData(const Parser& parser)
{
    Log::LogInfo("Initialize product data.");
    StowkeeperCommon::DB::Product& product = dataManager->productData;
    product.SetId(parser.GetValue(Parser::ProductId));
    product.SetVersion(parser.GetValue(Parser::ProductVersion));
    // The language is optional. QString("") is empty but not null, unlike QString(), though ==
    // treats the two as equal.
    product.SetLanguage(parser.IsSet(Parser::ProductLanguage) ? parser.GetValue(Parser::ProductLanguage) : QString(""));
}

void PackageProcessor::InitializePackageData(const Parser& parser)
{
    Log::LogInfo("Initialize package data.");
    // For the other actions the package record comes from the matching registration; filling it
    // from the command line would overwrite that.
    if (dataManager->requestedAction != RequestedAction::Install) {
        Log::LogInfo("This is not install action, so package info init is skipped.");
        return;
    }
    StowkeeperCommon::DB::PackageRecord& package = dataManager->packageData;
    package.SetId(parser.GetValue(Parser::PackageId));
    package.SetVersion(parser.GetValue(Parser::PackageVersion));
    package.SetInstallerId(parser.GetValue(Parser::InstallerId));
    package.SetDownloadCachePath(parser.GetValue(Parser::DownloadCache));
    package.SetInstallerCachePath(parser.GetValue(Parser::InstallerCache));
}

void PackageProcessor::InitializeComponentData(const Parser&)
{
    Log::LogInfo("Initialize component data.");
    const std::shared_ptr<DataModel::UnifiedPackageManifest>& manifest = dataManager->unifiedPackageManifest;
    if (!manifest) {
        return;
    }
    Log::LogInfo("Unified package is loaded. Init component info from it.");
    StowkeeperCommon::DB::Component& component = dataManager->componentData;
    component.SetId(manifest->GetId());
    component.SetVersion(manifest->GetVersion().ToString());
    component.SetLanguage(manifest->GetLanguage());
    component.SetType(DataModel::ManifestTypeMapper::ToString(manifest->GetType()));
    // A product package is its own product: a manifest with id "suite" and version 2.0 gives
    // product data "suite" 2.0, whatever product the command line named.
    if (manifest->GetType() == DataModel::ManifestType::product) {
        StowkeeperCommon::DB::Product& product = dataManager->productData;
        product.SetId(component.GetId());
        product.SetVersion(component.GetVersion());
        product.SetLanguage(component.GetLanguage());
    }
}

// Keeps one install folder id tied to one folder. No folder, no id, or an id without a record
// leaves nothing to compare; a different recorded folder stops the install.
void PackageProcessor::CheckInstallDir(const QString& installDir, const QString& installDirId)
{
    if (installDir.isEmpty()) {
        return;
    }
    // The folder's name goes into lists of one path a line: a line break
    // there would make the installation one that can never be removed.
    if (Core::Utils::HasControlCharacters(installDir)) {
        throw Core::ArgumentException(
            QString("Invalid installation folder '%1': its name holds a control character")
                .arg(Core::Utils::ShownName(installDir)));
    }
    Log::LogInfo(QString("<PackageProcessor> Checking of InstallDir '%1' with InstallDirId '%2' in database")
                     .arg(installDir, installDirId));
    if (installDirId.isEmpty()) {
        // A folder without id is recorded under its own path: no other
        // folder can be on record for it.
        Log::LogInfo(QString("<PackageProcessor> InstallDir '%1' has no InstallDirId; it is recorded under its own "
                             "path.")
                         .arg(installDir));
        return;
    }
    const QString stored = database->GetInstallDir(installDirId).GetPath();
    if (stored.isEmpty()) {
        Log::LogInfo(
            QString("<PackageProcessor> Database does't contain record with InstallDirId '%1'").arg(installDirId));
        return;
    }
    // QDir drops a trailing slash, so "/opt/app/" and "/opt/app" agree. Otherwise the texts are
    // compared as they are: letter case counts and symbolic links are not followed.
    if (QDir(stored).path() != QDir(installDir).path()) {
        throw Core::CoreException(QString("<PackageProcessor> Database contains record with InstallDirId '%1' and "
                                          "InstalDir '%2', but InstallDir in database is not same as InstallDir in "
                                          "command line '%3'.")
                                      .arg(installDirId, stored, installDir));
    }
    Log::LogInfo(QString("<PackageProcessor> Database contains record with InstallDirId '%1' and InstallDir '%2'.")
                     .arg(installDirId, stored));
}

// The check applies only when the caller gave both id and version; with one of them absent there
// is no full identity to compare.
void PackageProcessor::CheckManifestIsOfTheComponentAskedFor(const Parser& parser,
                                                             const DataModel::UnifiedPackageManifest& manifest,
                                                             const QString& path)
{
    // The manifest may lie in a folder another user can change (a download
    // cache of theirs), where any other signed manifest could take its
    // place: only the one of the component the caller named is used.
    if (!parser.IsSet(Parser::ComponentId) || !parser.IsSet(Parser::ComponentVersion)) {
        return;
    }
    const QString id = parser.GetValue(Parser::ComponentId);
    const Core::Version version(parser.GetValue(Parser::ComponentVersion));
    const QString language = parser.IsSet(Parser::ComponentLanguage) ? parser.GetValue(Parser::ComponentLanguage)
                                                                      : QString();
    // The id must match exactly, the versions are compared as Version objects and not as text, and
    // the language ignores case, so "en-US" matches "en-us". A language not given is empty and
    // matches only a manifest without one.
    if (manifest.GetId() == id && manifest.GetVersion() == version &&
        manifest.GetLanguage().compare(language, Qt::CaseInsensitive) == 0) {
        return;
    }
    dataManager->unifiedPackageManifest.reset();
    const auto named = [](const QString& name, const QString& number, const QString& lang) {
        return lang.isEmpty() ? QString("%1 %2").arg(name, number) : QString("%1 %2 (%3)").arg(name, number, lang);
    };
    throw Core::CoreException(
        QString("The component manifest '%1' is the manifest of %2, not of %3 that this run is for; it is not used.")
            .arg(path, named(manifest.GetId(), manifest.GetVersion().ToString(), manifest.GetLanguage()),
                 named(id, version.ToString(), language)));
}

void PackageProcessor::LoadUnifiedPackageManifest(const Parser& parser)
{
    Log::LogInfo("Load unified package manifest.");
    try {
        const QString path = parser.GetValue(Parser::ComponentManifest);
        Log::LogInfo(QString("Try to load manifest '%1'.").arg(path));
        dataManager->LoadUnifiedPackageManifest(path);
        const DataModel::UnifiedPackageManifest& manifest = *dataManager->unifiedPackageManifest;
        CheckManifestIsOfTheComponentAskedFor(parser, manifest, path);
        // Comes after the identity check, so a manifest of another component does not set up
        // searchers in the package variables. The searchers get a plain pointer to the view over
        // the database, which must be open by now.
        MetaVariables::SearchersInitializer::Initialize(dataManager->packageVariables, manifest.GetSearchers(),
                                                        manifest.GetPayloads(), installedComponents.get());
    } catch (const Core::CoreException&) {
        // An install cannot go on without its manifest. Other actions can: with none loaded,
        // QueryPackageStatus asks by the command line's identity and LoadManifestFromCacheFolders
        // looks for a cached copy.
        if (dataManager->requestedAction == RequestedAction::Install) {
            throw;
        }
        Log::LogError("Failed to load manifest file.");
    }
}

// Fills the status rows from the cache database, by the manifest's identity when one is loaded and
// otherwise by the component named on the command line.
void PackageProcessor::QueryPackageStatus(const Parser& parser)
{
    StowkeeperCommon::PackageStatus& status = dataManager->packageStatus;
    if (dataManager->unifiedPackageManifest) {
        Log::LogInfo("Manifest is loaded. Query package status.");
        StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(*database, *dataManager->unifiedPackageManifest,
                                                                   status);
        return;
    }
    if (dataManager->requestedAction == RequestedAction::Install) {
        throw Core::CoreException(QStringLiteral("Failed to load unified package manifest."));
    }
    // Only id and version are required; the language is passed on as the parser returns it.
    if (!parser.IsSet(Parser::ComponentId) || !parser.IsSet(Parser::ComponentVersion)) {
        throw Core::InvalidOperationException(QStringLiteral("Component id and version are not specified in command "
                                                             "line. Cannot obtain package data from Cache DB."));
    }
    Log::LogInfo("Manifest is not loaded. Query package status using component id and version from command line "
                 "options.");
    StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(*database, parser.GetValue(Parser::ComponentId),
                                                               parser.GetValue(Parser::ComponentVersion),
                                                               parser.GetValue(Parser::ComponentLanguage), status);
}

// Takes install folder, package record and component from the first row that fits, then stops.
// When no row fits, all three stay as they were, which FinishInterruptedRemoval allows for.
void PackageProcessor::InitializeFromRegistrations()
{
    for (const StowkeeperCommon::DB::ComponentState& row : dataManager->packageStatus.states) {
        const auto& [component, product, installDir, package] = row;
        // A product's row is taken without a look at the product data, and its product identity
        // also serves as the component.
        if (IsProductType(component.GetType())) {
            Log::LogInfo("Intialize install dir, package and product data.");
            dataManager->SetInstallDir(installDir.GetId(), installDir.GetPath());
            dataManager->packageData = package;
            dataManager->componentData = product;
            return;
        }
        // One component can be registered for several products. With rows for products A and B and
        // a command line naming B, the row of A is passed over and the folders recorded for B are
        // used.
        if (product == dataManager->productData) {
            Log::LogInfo("Intialize install dir, package and component data.");
            dataManager->SetInstallDir(installDir.GetId(), installDir.GetPath());
            dataManager->packageData = package;
            dataManager->componentData = component;
            return;
        }
    }
}

void PackageProcessor::LoadManifestFromCacheFolders()
{
    Log::LogInfo("Package manifest is not loaded. Search for package manifest in cache directories.");
    const StowkeeperCommon::DB::Component& component = dataManager->componentData;
    const QString objectId =
        DataModel::Manifest::GenerateObjectId(component.GetId(), component.GetVersion(), component.GetLanguage());
    // The package folders of both caches hold the package's own manifest
    // under the common manifest name.
    QStringList candidates;
    // The download cache is tried before the installer cache, and an unset folder adds no
    // candidate: with "/dl" and an empty installer cache there is one path, under "/dl".
    for (const QString& folder :
         {dataManager->packageData.GetDownloadCachePath(), dataManager->packageData.GetInstallerCachePath()}) {
        if (!folder.isEmpty()) {
            candidates << Core::IO::JoinPath(folder, objectId, Core::manifestFileName);
        }
    }
    for (const QString& candidate : candidates) {
        Log::LogInfo(QString("Try to load manifest '%1'.").arg(candidate));
        // A candidate that fails is logged and the next one tried; the first that loads ends the
        // search.
        try {
            dataManager->LoadUnifiedPackageManifest(candidate);
            break;
        } catch (const Core::CoreException& exception) {
            Log::LogError(QString("Failed to load manifest. %1").arg(exception.GetReason()));
        }
    }
    // Also reached when both folders were empty and the loop had nothing to try.
    if (!dataManager->unifiedPackageManifest) {
        throw Core::CoreException(QStringLiteral("Cannot load package manifest file."));
    }
}

void PackageProcessor::ApplyLogId(const QString& id)
{
    // Without an id, neither the naming policy nor the log's location is touched. This covers a
    // CompleteSession run whose session variable is empty.
    if (id.isEmpty()) {
        return;
    }
    logNamingPolicy.AddLogId(id);
    Log::UpdateLocation(logNamingPolicy);
}

} // namespace ZolvaInstaller::Stowkeeper

/*
 * Loads and checks the installed back end, then gives access to the cache database of one
 * instance. The constructor runs its steps in a fixed order, since later ones use what earlier
 * ones set: the rendered installation folder locates the manifest, the manifest names the
 * executable and its checksums, and its database location, once rendered, becomes dbFile. A step
 * that fails throws, so no half-built object is left behind. The database is opened on demand:
 * GetDB opens an existing file for reading, CreateDB first makes it when absent, and
 * FillProductStatus reads through GetDB.
 */
#include "installclient/stowkeeper.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/program_folders.h"
#include "core/utils/verified_program.h"
#include "core/utils/instance_locations.h"
#include "core/utils/signature_check.h"
#include "database/db/cache_database.h"
#include "database/package_status.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/id_format.h"
#include "installclient/package/product.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using StowkeeperCommon::DB::CacheDatabase;

namespace {

constexpr const char* BackEndFolderMissing =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[BackEndFolderMissing|Folder[%1]]");
constexpr const char* BackEndManifestMissing =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[BackEndManifestMissing|Manifest[%1]]");
constexpr const char* BackEndProgramMissing =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[BackEndProgramMissing|Program[%1]|Manifest[%2]]");

// The installation folder, database file and package cache folder are chosen through this one
// function, so that they come from the same variant. A new role-dependent location should be read
// with the same perMachine value.
template <class T> T ForRole(const DataModel::RoleDependentData<T>& value, bool perMachine)
{
    return perMachine ? value.GetPerMachine() : value.GetCurrent();
}

// Records `reason` for the user interface and throws everything recorded so
// far as one exception.
[[noreturn]] void FailLoading(const QString& reason)
{
    Log::LogUserInterfaceError(reason);
    throw Core::CoreException(QStringList(Log::GetUserInterfaceErrors()).join("\n"));
}

} // namespace

Stowkeeper::Stowkeeper(DataModel::StowkeeperManifest* configuredManifest,
                       MetaVariables::MetaVariablesManager* metaVariablesManager, const QString& instanceId,
                       bool perMachine)
    : metaVariablesManager(metaVariablesManager), instanceId(instanceId)
{
    // Both pointers are tested before the rendering below dereferences them.
    if (!configuredManifest || !metaVariablesManager) {
        throw Core::ArgumentException("<Stowkeeper> No back end is configured.");
    }
    // The id names a folder of the database path: refuse it before any path
    // is built from it.
    DataModel::CheckInstanceIdFormat(instanceId);
    // Has to be set before LoadManifest, which builds the manifest path and the executable path
    // from it.
    installDir = QDir::toNativeSeparators(MetaVariables::Render(
        ForRole(configuredManifest->GetInstallationDirectory().GetPath(), perMachine), *metaVariablesManager));
    LoadManifest();
    Log::LogUserCommonInfo(QString("Stowkeeper executable location is %1, version is %2")
                               .arg(stowkeeperLocation, manifest->GetVersion().ToString()));
    // Uses the location and checksums LoadManifest has set. It runs ahead of the instance and
    // database steps, so a refused executable ends construction before either is touched.
    VerifyExecutable();
    CreateInstance(perMachine);
    // Takes the database file from the instance, so CreateInstance has to come first.
    PrepareDatabase();
    Log::LogInfo("Initialize stowkeeper instance complete");
}

Stowkeeper::~Stowkeeper() = default;

QString Stowkeeper::GetUnifiedPackagesCachePath() const
{
    return instance->GetUnifiedPackagesCacheDir();
}

QString Stowkeeper::GetDatabaseFilePath() const
{
    return instance->GetDatabaseFile();
}

void Stowkeeper::FillProductStatus(Product& product)
{
    CacheDatabase* database = GetDB();
    if (!database) {
        product.SetIsInstalled(false);
        return;
    }
    StowkeeperCommon::PackageStatus status;
    StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(*database, product.GetId(), product.GetVersion().ToString(),
                                                               product.GetLanguage(), status);
    product.SetIsInstalled(status.isInstalled);
    // With no state the product's directory is left as it was. With two or more, nothing here
    // tells which directory is the right one, so none is picked.
    if (status.states.size() > 1) {
        Log::LogError(
            QString("Component of type Product is present in the database %1 times.").arg(status.states.size()));
    } else if (status.states.size() == 1) {
        // The size test above makes first() valid; it must not be called on an empty list.
        product.SetInstallDir(std::get<StowkeeperCommon::DB::InstallDir>(status.states.first()).GetPath());
    }
}

// On return the manifest, stowkeeperLocation and stowkeeperCheckSums are all set. Both handlers
// end in FailLoading, which does not return, so there is no way out with some of them missing.
void Stowkeeper::LoadManifest()
{
    const QString path = Core::IO::JoinPath(installDir, Core::stowkeeperManifestFileName);
    try {
        manifest = ManifestLoader::FromFileChecked<DataModel::StowkeeperManifest>(path);
        // The first payload is the executable. Without one, or without a
        // checksum for it, nothing could tell a replaced back end from the
        // signed one.
        const QList<DataModel::Payload> payloads = manifest->GetPayloads();
        if (payloads.isEmpty()) {
            throw Core::CoreException(QString("The stowkeeper manifest '%1' lists no executable.").arg(path));
        }
        const DataModel::Payload& executable = payloads.first();
        if (executable.GetCheckSums().isEmpty()) {
            throw Core::CoreException(QString("The stowkeeper manifest '%1' lists no checksum for its executable '%2'.")
                                          .arg(path, executable.GetFileName()));
        }
        // The payload name is taken relative to the installation folder. The absolute form keeps
        // the later checks independent of the process's current folder.
        stowkeeperLocation = Core::IO::GetAbsolutePath(Core::IO::JoinPath(installDir, executable.GetFileName()));
        stowkeeperCheckSums = executable.GetCheckSums();
    } catch (const Core::SignatureException&) {
        // Looked at only once the load failed: a back end that is not there
        // is told as missing, not as refused.
        if (!QFileInfo(installDir).isDir()) {
            // This throws out of the handler. The CoreException handler below belongs to the same
            // try and does not catch it, so the reason is recorded once.
            FailLoading(Core::UserVisibleStringsBase::Translate(BackEndFolderMissing).arg(installDir));
        }
        // Reached with the folder present, so the message can name the manifest itself as the
        // missing part.
        if (!QFileInfo::exists(path)) {
            FailLoading(Core::UserVisibleStringsBase::Translate(BackEndManifestMissing).arg(path));
        }
        FailLoading(QString("Signature verification failed. %1").arg(Core::Utils::Signature::DescribeRefusal(path)));
    } catch (const Core::CoreException& exception) {
        FailLoading(exception.GetReason());
    }
}

// The place of the executable is judged first, then its content against the checksums from the
// manifest. A failure is recorded for the user before it is thrown.
void Stowkeeper::VerifyExecutable() const
{
    if (const QString refusal = Core::Utils::ProgramFoldersRefusal(stowkeeperLocation); !refusal.isEmpty()) {
        Log::LogUserInterfaceError(QString("Stowkeeper is not started.\n%1").arg(refusal));
        throw Core::CoreException(refusal);
    }
    // The file stays open, checked, for the back-end runs that follow.
    if (!Core::Utils::VerifiedProgram::Open(stowkeeperLocation, stowkeeperCheckSums)) {
        // Asked once Open has failed, to choose the message: an absent file is named together with
        // the manifest that lists it.
        if (!QFileInfo::exists(stowkeeperLocation)) {
            const QString missing = Core::UserVisibleStringsBase::Translate(BackEndProgramMissing)
                                        .arg(stowkeeperLocation,
                                             Core::IO::JoinPath(installDir, Core::stowkeeperManifestFileName));
            Log::LogUserInterfaceError(missing);
            throw Core::CoreException(missing);
        }
        Log::LogUserInterfaceError(
            QString("Stowkeeper is missing or corrupted.\nFailed to validate integrity of stowkeeper executable file "
                    "%1, checksum is incorrect or file is missing.")
                .arg(stowkeeperLocation));
        throw Core::CoreException("Failed to validate stowkeeper executable checksum.");
    }
}

// Hands the locations over with their variables unrendered; PrepareDatabase renders the database
// path afterwards. The manifest must be loaded by then.
void Stowkeeper::CreateInstance(bool perMachine)
{
    instance = std::make_unique<Core::Utils::StowkeeperInstance>(instanceId);
    instance->SetManifestDatabaseFile(QFileInfo(ForRole(manifest->GetDatabaseLocation(), perMachine)));
    instance->SetManifestUnifiedPackagesCacheDir(
        QDir(ForRole(manifest->GetUnifiedPackagesCacheLocation(), perMachine)));
}

void Stowkeeper::FailDatabaseLocation(const QString& folder) const
{
    Log::LogUserInterfaceError(QString("Stowkeeper database location can't be created.\nFailed to create location "
                                       "to store stowkeeper database file %1.")
                                   .arg(folder));
    throw Core::CoreException("Failed to create stowkeeper database location.");
}

// GetDB and CreateDB rely on dbFile being a non-empty absolute path that has passed the check made
// here.
void Stowkeeper::PrepareDatabase()
{
    const QString location = instance->GetDatabaseFile();
    // An empty location is kept empty and not made absolute, so that the test below still
    // recognises it.
    dbFile = location.isEmpty() ? QString()
                                : Core::IO::GetAbsolutePath(MetaVariables::Render(location, *metaVariablesManager));
    if (dbFile.isEmpty() || Core::IO::IsPathMaliciousRecursive(dbFile)) {
        // The folder is reported, not the file: for /data/inst/cache.db the message names
        // /data/inst.
        FailDatabaseLocation(dbFile.isEmpty() ? QString() : QFileInfo(dbFile).absolutePath());
    }
}

// The result is kept in db, which is mutable so that this const method can set it. While the file
// is absent each call looks again, so a database made later is picked up.
StowkeeperCommon::DB::CacheDatabase* Stowkeeper::GetDB() const
{
    if (!db && QFileInfo::exists(dbFile)) {
        db = std::make_unique<CacheDatabase>(dbFile, Core::Database::OpenMode::Read);
    }
    return db.get();
}

// An existing file is left as it is. Otherwise the folder is made first, because the writing
// connection puts the new file there.
StowkeeperCommon::DB::CacheDatabase* Stowkeeper::CreateDB()
{
    if (!QFileInfo::exists(dbFile)) {
        const QString dbFolder = QFileInfo(dbFile).absolutePath();
        if (!Core::IO::CreateProtectedDirectory(dbFolder, false)) {
            FailDatabaseLocation(dbFolder);
        }
        // A ReadWrite opening writes the schema into the new file.
        CacheDatabase creator(dbFile, Core::Database::OpenMode::ReadWrite);
        creator.Open();
        // Closed before GetDB opens the same file for reading, so that no writing connection stays
        // open beside the one that is kept.
        creator.Close();
    }
    return GetDB();
}

} // namespace ZolvaInstaller::InstallClient

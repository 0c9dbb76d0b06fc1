// Where the active product is installed and where payloads are downloaded
// and cached.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "core/utils/platform_info.h"
#include "database/instance_set.h"
#include "datamodel/directories/download_directory.h"
#include "datamodel/manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/installerstate/i_install_strategy.h"
#include "installclient/package/made_install_folder_note.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/package/reserved_installation_folders.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

namespace {

// Why a missing folder could not be made: what is in the way, or why its
// nearest existing folder takes no new one.
QString WhyFolderCannotBeMade(const QString& folder)
{
    QString existing = QDir::cleanPath(folder);
    // Climbs to the nearest folder that exists: for '/opt/a/b' with only '/opt' present it stops
    // at '/opt'. A root is its own parent, and the second condition ends the loop there.
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing) {
        existing = QFileInfo(existing).path();
    }
    // The climb also stops at a file: if '/opt/a' is one, '/opt/a/b' can never be made, and the
    // message names '/opt/a'.
    if (!QFileInfo(existing).isDir()) {
        return QString("'%1' is a file, not a folder").arg(QDir::toNativeSeparators(existing));
    }
    const QByteArray native = QFile::encodeName(existing);
    // pathconf is asked about the existing ancestor, since the wanted path is not there to be
    // asked about. It returns -1 for no limit as well as for an error, hence the tests for a
    // positive value.
    const long nameMax = ::pathconf(native.constData(), _PC_NAME_MAX);
    // Only the missing part is split: '/opt/a/b' above '/opt' leaves 'a' and 'b'. The limit counts
    // bytes, not characters, so the encoded name is measured: 200 letters of two bytes each make
    // 400 and break a limit of 255.
    for (const QString& name : QDir::cleanPath(folder).mid(existing.size()).split('/', Qt::SkipEmptyParts)) {
        if (nameMax > 0 && QFile::encodeName(name).size() > nameMax) {
            return QString("a name in it is longer than the %1 bytes its file system allows").arg(nameMax);
        }
    }
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(folder));
    const long pathMax = ::pathconf(native.constData(), _PC_PATH_MAX);
    // The limit includes the closing null byte, so a path of exactly that length is already too
    // long: with 4096, the longest that fits has 4095 bytes.
    if (pathMax > 0 && wanted.size() >= pathMax) {
        return QString("it is %1 bytes long, and a path on its file system must be shorter than %2 bytes")
            .arg(wanted.size())
            .arg(pathMax);
    }
    // Making an entry in a folder takes both write and search permission on it.
    if (::access(native.constData(), W_OK | X_OK) != 0) {
        return QString("no folder can be made in '%1': %2")
            .arg(QDir::toNativeSeparators(existing), QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Reached when none of the tests explains the failure, for instance on a full disk.
    return QString("the system refused to make it in '%1'").arg(QDir::toNativeSeparators(existing));
}

} // namespace

using Core::Log;

// Reads the variable of the graph's root, not the facade's copy, and holds the graph lock until
// the value has been taken. Throws if the graph has no root or the root has no variables.
QString Installer::GetActiveProductInstallationLocation() const
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    if (!graph->root || !graph->root->metaVariables) {
        throw Core::InvalidOperationException("<Installer>: Cannot get installation dir from graph root node");
    }
    return Core::IO::GetAbsolutePath(graph->root->metaVariables->GetValue(Core::installDirVariableName).toString());
}

QString Installer::GetActiveProductRestrictedSymbols() const
{
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    const DataModel::UnifiedPackageManifest* manifest = graph->root ? graph->root->GetManifest() : nullptr;
    if (!manifest) {
        throw Core::InvalidOperationException("<Installer>: Cannot get restricted symbols from graph root node");
    }
    return manifest->GetInstallationDirectory().GetPathRestrictions();
}

// Without an active product there is nothing whose folder could be changed, so the answer is
// locked rather than an exception.
bool Installer::IsInstallationDirectoryLocked() const
{
    if (!activeProduct) {
        return true;
    }
    ComponentGraph* graph = RequireActiveGraph();
    const auto hold = LockGraph(graph);
    if (!graph->root) {
        throw Core::InvalidOperationException("<Installer>: Cannot get installation dir lock status: root is null");
    }
    return graph->root->installationDirectoryLocked;
}

// Checks the request here and leaves the change itself to a worker. A refusal answers at once
// through InstallationLocationProcessed with null variables; an accepted request goes out by
// InstallationDirectorySetRequested, and its outcome comes back through
// ProcessSetInstallationLocationResult.
void Installer::SetInstallationLocation(const QString& path)
{
    // Read before any check, because each answer, refusals included, reports the previous folder.
    const QString previous = QDir::cleanPath(GetActiveProductInstallationLocation());
    const QString restricted = GetActiveProductRestrictedSymbols();
    const QString message = Core::Utils::NotAllowedSymbolsMessage(restricted);
    // The running install writes where the state manifest says it does.
    if (RefusedDuringRun("SetInstallationLocation")) {
        emit InstallationLocationProcessed(SetLocationStatus::FailedDirectoryLocked, previous, path, message, nullptr);
        return;
    }
    // A relative path is not resolved: against the installer's working
    // folder it would name a folder the user never saw.
    if (!QDir::isAbsolutePath(path)) {
        Log::LogUserError(
            QString("Cannot change installation directory to '%1', because it is not an absolute path.").arg(path));
        emit InstallationLocationProcessed(SetLocationStatus::FailedRelativePath, previous, path, message, nullptr);
        return;
    }
    const QString requested = QDir::cleanPath(path);
    // Where the files go: the folder with the links on the way followed, as
    // it is recorded.
    const QString resolved = Core::IO::GetResolvedPath(path);
    // Answers from here on report the cleaned path; the two refusals above report the path exactly
    // as it was given.
    const auto refuse = [&](SetLocationStatus status) {
        emit InstallationLocationProcessed(status, previous, requested, message, nullptr);
    };
    ReservedInstallationFolders reserved;
    if (!packagePath.isEmpty()) {
        const QFileInfo package(packagePath);
        // A package given as a folder is reserved itself; for a package file it is the folder
        // around it.
        reserved.AddOwnedFolder(package.isDir() ? package.absoluteFilePath() : package.absolutePath());
    }
    // Both forms are tested, since a harmless looking link may lead to a reserved folder.
    if (reserved.Contains(requested) || reserved.Contains(resolved)) {
        Log::LogUserError(
            QString("Cannot change installation directory to '%1', because that folder cannot hold an installation: "
                    "it is the root folder, the home folder, or a folder of the installer or of its package.")
                .arg(requested));
        refuse(SetLocationStatus::FailedDirectoryReserved);
        return;
    }
    // Asking for the current folder counts as success, but no worker is involved and the checks
    // before installing do not run again. Both sides are cleaned, so '/opt/zolva/' equals
    // '/opt/zolva'.
    if (requested == previous || resolved == previous) {
        refuse(SetLocationStatus::Changed);
        return;
    }

    // Every check that changes nothing comes before the folder is created,
    // so a refused request leaves nothing behind. The permission bits are
    // those of the path as it was: a folder made here is never refused.
    const unsigned char bits = Core::IO::CheckPath(requested);
    const bool missing = (bits & Core::IO::PathMissing) != 0;
    const auto notADirectory = [&] {
        Log::LogUserError(
            QString("Cannot change installation directory to '%1', because requested path isn't a directory.")
                .arg(requested));
        refuse(SetLocationStatus::FailedNoDirectory);
    };
    // A missing folder passes the first test, as it can still be created. The second gets the path
    // as given, because cleanPath has already folded any '..' parts out of the requested one.
    if ((!missing && !QFileInfo(requested).isDir()) || Core::IO::IsPathMaliciousRecursive(path)) {
        notADirectory();
        return;
    }
    if (Core::Utils::ContainsRestrictedSymbols(requested, restricted)) {
        const QString line = QString("Change installation directory from '%1' to '%2' unsuccessful due to not "
                                     "allowed symbols in the path: '%3'.")
                                 .arg(previous, requested, restricted);
        Log::Instance().Message(Log::warning, true, line);
        Log::Instance().Message(Log::warning, false, line);
        refuse(SetLocationStatus::NotAllowedSymbolsInPath);
        return;
    }
    // Asked with the resolved path, so a link is judged by the folder it leads to.
    if (StowkeeperCommon::InstanceSet(locationInstances.get(), currentInstance.get()).IsDirectoryOccupied(resolved)) {
        Log::LogUserError(QString("Cannot change installation directory to '%1', because the requested path is "
                                  "occupied by another instance")
                              .arg(requested));
        refuse(SetLocationStatus::FailedDirectoryOccupied);
        return;
    }
    if ((bits & (Core::IO::PathNotReadable | Core::IO::PathNotWritable)) != 0) {
        Log::LogUserError(
            QString("Cannot change installation directory to '%1', due to insufficient permissions.").arg(requested));
        refuse(SetLocationStatus::FailedInsufficientPermissions);
        return;
    }
    // Stands after the checks and before the note and the folder, so a skipped request leaves
    // neither behind.
    if (SkipWorkerRequest("SetInstallationLocation")) {
        refuse(SetLocationStatus::Skipped);
        return;
    }
    // A locked directory is refused by the worker, which tells where it is
    // locked to; nothing is made for it.
    // The note goes down before the folder is made: a run cut short in
    // between leaves a folder known as the install's, not the user's.
    const bool make = missing && !IsInstallationDirectoryLocked();
    if (make) {
        MadeInstallFolderNote(ActiveProductCacheFolder()).Record(resolved);
    }
    if (make && !locationFolders.Make(resolved)) {
        // The note was written for a folder that was then not made; it is dropped here unless
        // something does exist under that name.
        ForgetNoteOfGoneLocation();
        const QString reason = WhyFolderCannotBeMade(requested);
        Log::LogUserError(
            QString("Cannot change installation directory to '%1', because it cannot be created: %2.")
                .arg(requested, reason));
        // The message argument carries the reason for the failure here, not the text about
        // restricted symbols that the other answers carry.
        emit InstallationLocationProcessed(SetLocationStatus::FailedCannotCreate, previous, requested, reason,
                                           nullptr);
        return;
    }
    Log::LogInfo(QString("Requested to change installation directory from '%1' to '%2'.").arg(previous, requested));
    // Marked before the signal: with a direct connection the slot runs inside emit, and a result
    // arriving then has to find the mark in order to release it.
    MarkWorkerRequestSent();
    emit InstallationDirectorySetRequested(activeProduct->GetGraph(), requested);
}

// Empty when there is no active product, it has no package, or the cache cannot be named. The last
// case is only logged, so that a change of location does not fail over its note.
QString Installer::ActiveProductCacheFolder() const
{
    const Package* package = activeProduct ? activeProduct->GetPackage() : nullptr;
    if (!package) {
        return {};
    }
    try {
        return Core::IO::JoinPath(InstallerCacheLocation(), package->GetObjectId());
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<Installer> The installer cache cannot be named: %1").arg(exception.GetReason()));
    }
    return {};
}

void Installer::ForgetNoteOfGoneLocation() const
{
    const MadeInstallFolderNote note(ActiveProductCacheFolder());
    const QString named = note.Read();
    // exists() follows links and is false for one whose target is gone; the link test keeps the
    // note in that case, because something still stands at the path.
    if (!named.isEmpty() && !QFileInfo::exists(named) && !QFileInfo(named).isSymLink()) {
        note.Forget(true);
    }
}

// Takes the worker's answer. The request is released first, so that a slot called below can
// already send the next one; then the variables are copied, the made folders settled, and only
// then is anyone told.
void Installer::ProcessSetInstallationLocationResult(const QString& previousValue, const QString& requestedValue,
                                                     const QString& restrictedSymbolsMessage, SetLocationStatus status)
{
    ReleaseWorkerRequest();
    ComponentGraph* graph = ActiveGraph();
    {
        // The lock covers just the copying and is gone before the signals, whose slots may call
        // getters that take it themselves, such as GetActiveProductInstallationLocation.
        const auto hold = LockGraph(graph);
        MetaVariables::MetaVariablesManager* rootVariables =
            graph && graph->root ? graph->root->metaVariables.get() : nullptr;
        if (metaVariables && rootVariables) {
            // Copied so that the receivers of the final signal, which passes the facade's
            // variables, can tell the user where the folder is locked to.
            if (status == SetLocationStatus::FailedDirectoryLocked) {
                metaVariables->SetVariable(Core::productLockDirectoryVariableName,
                                           rootVariables->GetValue(Core::productLockDirectoryVariableName));
            } else if (status == SetLocationStatus::Changed) {
                const QVariant installDir = rootVariables->GetValue(Core::installDirVariableName);
                // The literal mark travels with the value, so the facade's copy is treated just as
                // the root's is.
                if (rootVariables->IsLiteral(Core::installDirVariableName)) {
                    metaVariables->SetLiteralVariable(Core::installDirVariableName, installDir);
                } else {
                    metaVariables->SetVariable(Core::installDirVariableName, installDir);
                }
            }
        }
    }
    if (status == SetLocationStatus::Changed) {
        locationFolders.Accept(requestedValue);
        emit InstallationLocationChanged();
    } else {
        // Refuse comes first: ForgetNoteOfGoneLocation looks at whether the folder still exists,
        // so it has to see the state after the refusal.
        locationFolders.Refuse();
        ForgetNoteOfGoneLocation();
    }
    emit InstallationLocationProcessed(status, previousValue, requestedValue, restrictedSymbolsMessage,
                                       metaVariables.get());
    // Comes last, so that listeners know the new location before results for it arrive.
    if (status == SetLocationStatus::Changed) {
        RecheckBeforeInstall();
    }
}

// Does nothing if those checks have not run yet, as there is no old result to replace.
void Installer::RecheckBeforeInstall()
{
    // The free space and permissions were checked for the folders of the
    // old location; only before a run, a run checks its own.
    if (!beforeInstallChecked || installationRunStarted || runningStrategy) {
        return;
    }
    Log::LogInfo("The installation location has changed: the checks before installing run again.");
    // The new location stands even if the checks cannot be started; the exception ends here as a
    // log line.
    try {
        CheckPrerequisitesBeforeInstall();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("Exception occured during CheckPrerequisitesBeforeInstall: '%1'")
                          .arg(exception.GetReason()));
    }
}

// The first folder that is set wins: the one from SetDownloadLocation, then the one in the
// product's manifest, then the default. Variable names are rendered at each call, so the result
// follows later changes of the variables.
QString Installer::GetDownloadLocation() const
{
    // The product's manifest and the variables belong to the graph's holder:
    // read under its lock, and the manifest not at all while a pool task
    // builds the graph (and sets the manifest).
    const auto hold = LockGraph(ActiveGraph());
    if (!downloadLocation.isEmpty()) {
        return Core::IO::GetAbsolutePath(MetaVariables::Render(downloadLocation, *metaVariables));
    }
    // The order of the conditions matters: the loading test has to be false before the manifest is
    // touched.
    if (activeProduct && !IsProductGraphLoading(activeProduct) && activeProduct->GetProductManifest()) {
        const QString path = activeProduct->GetProductManifest()->GetDownloadDirectory().GetPath().GetCurrent();
        if (!path.isEmpty()) {
            return Core::IO::GetAbsolutePath(MetaVariables::Render(path, *metaVariables));
        }
    }
    return Core::IO::GetAbsolutePath(MetaVariables::Render(Core::zolvaDownloadPath, *metaVariables));
}

// Unlike SetInstallationLocation, this resolves a relative path instead of refusing it, does all
// its work here without a worker, and answers before it returns.
void Installer::SetDownloadLocation(const QString& path)
{
    const QString absolute = Core::IO::GetAbsolutePath(path);
    if (RefusedDuringRun("SetDownloadLocation")) {
        emit DownloadLocationProcessed(SetLocationStatus::FailedDirectoryLocked, absolute);
        return;
    }
    // The path is judged before mkpath, so a rejected one creates nothing. mkpath also returns
    // true for a folder that already exists.
    if (Core::IO::IsPathMaliciousRecursive(absolute) || !QDir().mkpath(absolute)) {
        emit DownloadLocationProcessed(SetLocationStatus::FailedNoDirectory, absolute);
        return;
    }
    // Tested after the folder has been made, so the bits describe a folder that is really there.
    if ((Core::IO::CheckPath(absolute) & (Core::IO::PathNotReadable | Core::IO::PathNotWritable)) != 0) {
        emit DownloadLocationProcessed(SetLocationStatus::FailedInsufficientPermissions, absolute);
        return;
    }
    // The same folder again stays silent on the change signal but is still answered as processed.
    if (absolute != downloadLocation) {
        downloadLocation = absolute;
        emit DownloadLocationChanged();
    }
    emit DownloadLocationProcessed(SetLocationStatus::Changed, absolute);
}

// Only stores the path; no folder is made or checked. False means a run is going on or the
// location is locked, and the old value stays.
bool Installer::SetDownloadCacheLocation(const QString& path)
{
    if (RefusedDuringRun("SetDownloadCacheLocation")) {
        return false;
    }
    if (IsDownloadCacheLocationLocked()) {
        return false;
    }
    downloadCacheLocation = Core::IO::GetAbsolutePath(path);
    return true;
}

QString Installer::GetActiveProductDownloadLocation() const
{
    return activeProductDownloadLocation;
}

// Returns an empty string and logs an error both for a null model and for one whose index is not
// in the pool.
QString Installer::GetProductLocation(ProductUIModel* model) const
{
    if (model) {
        const auto& [id, version, language] = model->GetIndex();
        if (const Product* product = productsPool->FindObject(id, version, language)) {
            return product->GetInstallDir();
        }
    }
    // A null model is logged with a default index, so the message can be built without touching
    // the model.
    const Index index = model ? model->GetIndex() : Index();
    const auto& [id, version, language] = index;
    Log::LogError(QString("Cannot get product install dir for product model '%1'")
                      .arg(DataModel::Manifest::GenerateObjectId(id, version.ToString(), language)));
    return QString();
}

} // namespace ZolvaInstaller::InstallClient

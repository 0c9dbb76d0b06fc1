// The user log of a run and its copies next to the installed product, the
// user's technical folders after a run, and the add/remove-programs data.
// The copies are reached only through UserLogFolder, which follows no
// symbolic link at the names of its own.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_enums.h"
#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/unified_objects_pool.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/user_log_folder.h"
#include "installclient/package/user_technical_dirs.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Takes from the log file every read and write right that its folder does
// not give group or others, so that its copy next to the installation (which
// takes the file's mode) is no more readable than the log itself is where it
// was written.
void LimitToReadersOfFolder(const QString& log)
{
    // Permissions are those of the log's immediate folder. Worked example: folder 0750 and log
    // 0644 give a log of 0640, since the group can list and enter the folder while others can do
    // neither. With a folder of 0710 the group may enter but not list, so the log ends at 0600.
    const QFileDevice::Permissions folder = QFile::permissions(QFileInfo(log).absolutePath());
    QFileDevice::Permissions file = QFile::permissions(log);
    // Both bits are required together: read alone or execute alone on the folder counts as no
    // access, and the class then loses its rights on the file.
    const auto enters = [&](QFileDevice::Permission read, QFileDevice::Permission exe) {
        return folder.testFlag(read) && folder.testFlag(exe);
    };
    if (!enters(QFileDevice::ReadGroup, QFileDevice::ExeGroup)) {
        file &= ~(QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    }
    if (!enters(QFileDevice::ReadOther, QFileDevice::ExeOther)) {
        file &= ~(QFileDevice::ReadOther | QFileDevice::WriteOther);
    }
    // The mode is written only when a bit was really dropped, so a log that is already narrow
    // enough is left untouched. A failure is logged and not thrown.
    if (file != QFile::permissions(log) && !QFile::setPermissions(log, file)) {
        Log::LogWarning(QString("Cannot restrict the mode of the user log '%1'.").arg(log));
    }
}

// Answers false for a null product, a product without a graph and a graph without a root, so
// callers may pass the active product unchecked. A true result also proves that the product
// pointer is not null, which CopyUserLogFile relies on.
bool RootInstalled(const Product* product)
{
    const ComponentGraph* graph = product ? product->GetGraph() : nullptr;
    return graph && graph->root && graph->root->IsInstalled();
}

} // namespace

// Starts a fresh user log named after the mode and the active product. The previous log is closed
// before the product is checked, so without a product or its manifest the call ends with no new
// log opened.
void Installer::OpenUserLogFile()
{
    Log::CloseUserLogFile();
    if (!activeProduct || !activeProduct->GetProductManifest()) {
        return;
    }
    QString mode;
    // A mode value missing from the table must not keep the run from having a log. The conversion
    // error is caught and the number stands in for the name, so a value of 42 would give a file
    // name starting with "42.".
    try {
        mode = Core::EnumToString(installMode.load(), Core::installModeMap);
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("OpenUserLogFile: exception occured during conversion of install mode '%1' to string: "
                                "'%2'")
                            .arg(int(installMode.load()))
                            .arg(exception.GetReason()));
        mode = QString::number(int(installMode.load()));
    }
    const QString objectId = activeProduct->GetProductManifest()->GetObjectId();
    // Both values go into one arg call, which fills the placeholders in a single pass. A percent
    // sign inside the mode text or the object id is therefore not taken for another placeholder.
    Log::OpenUserLogFile(QString("%1.%2.log").arg(mode, objectId), false);
    Log::ClearUserInterfaceErrors();
    Log::LogUserInfo(QString("Product is set to %1. Mode is set to %2.").arg(objectId, mode));
}

// Ends the user log of a run according to its mode. The three installing modes ignore the status
// here, because CopyUserLogFile decides by whether the product's root is installed.
void Installer::CopyRemoveUserLogFiles(ExecutionStatus status)
{
    switch (installMode) {
    case Core::InstallMode::Install:
    case Core::InstallMode::Modify:
    case Core::InstallMode::Repair:
        CopyUserLogFile();
        return;
    case Core::InstallMode::Remove:
        Log::CloseUserLogFile();
        // The copies go only after a removal that succeeded fully or in part. With another status
        // they stay next to the product, and only the log itself is closed.
        if (status == ExecutionStatus::Success || status == ExecutionStatus::SuccessWithFail) {
            RemoveUserLogCopies();
        }
        return;
    default:
        Log::CloseUserLogFile();
        return;
    }
}

// Copies the finished log into the installation folder and records the copy's path in the package,
// so that GetUserLogFileLocation can find it later. Errors of type CoreException raised while
// copying or recording end as a warning and do not reach the caller.
void Installer::CopyUserLogFile()
{
    // A run that left the product uninstalled keeps writing to its log.
    if (!RootInstalled(activeProduct)) {
        return;
    }
    // The path is taken first, then the log is closed, and only then is the file copied, so the
    // copy is made from a log this run has finished with.
    const QString userLog = Log::GetLogFilePath(true);
    Log::CloseUserLogFile();

    // No null check is needed on the product, since RootInstalled has just returned true. The
    // package may still be null and is tested at each use below.
    Package* package = activeProduct->GetPackage();
    // An empty folder name means that the state manifest is not to be written. It stays empty when
    // there is no current instance, no installer manifest, or a variable in the cache path that
    // cannot be resolved.
    QString stateFolder;
    if (currentInstance && installerManifest) {
        bool resolved = false;
        const QString cache = metaVariables->ResolveAllNames(currentInstance->GetInstallerCacheDir(), resolved);
        const QString joined = Core::IO::JoinPath(cache, installerManifest->GetId());
        // Only a fully resolved path is accepted, since a path with an unresolved name in it would
        // point the state manifest at the wrong folder. The log copy itself does not depend on
        // this and goes ahead.
        if (resolved) {
            stateFolder = joined;
        } else {
            Log::LogWarning(QString("Fail to resolve installer cache path '%1'").arg(joined));
        }
    }
    try {
        const QString installDir = GetActiveProductInstallationLocation();
        const UserLogFolder logs(installDir);
        const QString copy = logs.CopyPath(userLog);
        // Nothing is copied without a log file name or an existing installation folder. The mode
        // has to be narrowed before the copy: the copy takes the mode the file has at that moment,
        // so narrowing the log afterwards would leave the copy wider.
        if (!QFileInfo(userLog).fileName().isEmpty() && !installDir.isEmpty() && QFileInfo::exists(installDir)) {
            LimitToReadersOfFolder(userLog);
            logs.Copy(userLog);
        }
        // The state manifest is rewritten only when the recorded location changes. A second run
        // that yields the same copy path leaves it as it is.
        if (package && package->GetUserLogFileLocation() != copy && !stateFolder.isEmpty()) {
            package->SetUserLogFileLocation(copy);
            package->UpdateStateManifest(stateFolder);
        }
    } catch (const Core::CoreException& exception) {
        // The package names no copy rather than one that is not there.
        Log::LogWarning(QString("Can't copy user log file, reason: %1").arg(exception.GetReason()));
        // Clearing the stored location makes GetUserLogFileLocation fall back to the log where it
        // was written. Writing the state manifest as well carries the empty value beyond this
        // process.
        if (package && !stateFolder.isEmpty()) {
            package->SetUserLogFileLocation(QString());
            package->UpdateStateManifest(stateFolder);
        }
    }
}

// Deletes the log copies of the active product once its root is no longer installed. Every early
// return leaves the copies and the installation folder as they are.
void Installer::RemoveUserLogCopies()
{
    // The graph pointer is fetched before the lock because the lock belongs to the graph. The
    // checks that read the root come after it, so the installed state is read while the graph is
    // held.
    ComponentGraph* graph = activeProduct ? activeProduct->GetGraph() : nullptr;
    // Also called from the worker thread at the end of the removal's run.
    const auto hold = LockGraph(graph);
    if (!activeProduct || !activeProduct->GetProductManifest() || !graph || !graph->root) {
        Log::LogWarning("Attempt to remove log files of null product.");
        return;
    }
    const QString objectId = activeProduct->GetProductManifest()->GetObjectId();
    // The run's status alone is not enough: a root that still counts as installed keeps its logs,
    // even when the caller reported success.
    if (graph->root->IsInstalled()) {
        Log::LogWarning(QString("Active product '%1' is still installed, skip user log files removal.").arg(objectId));
        return;
    }
    // The removal may already have deleted the folder, or there may be a plain file at that path.
    // In both cases there is nothing to clean up.
    const QString installDir = activeProduct->GetInstallDir();
    if (installDir.isEmpty() || !QFileInfo(installDir).isDir()) {
        return;
    }
    // The emptied folder itself may go only if its cleaned path equals the one noted as made by an
    // installation. Cleaning drops a trailing slash and resolves "..", so "/opt/a/" and
    // "/opt/b/../a" both compare as "/opt/a". A folder that does not match is kept, even when
    // empty.
    UserLogFolder(installDir)
        .RemoveCopies(objectId, QDir::cleanPath(installDir) == installDirMadeByInstall
                                    ? UserLogFolder::EmptyInstallFolder::Remove
                                    : UserLogFolder::EmptyInstallFolder::Keep);
}

// Looks for a log in three steps: the copy recorded by the product's package, the current user
// log, then the path returned for the other kind of log. The first two must exist on disk; the
// last is returned unchecked, so a caller should be ready for a path without a file.
QString Installer::GetUserLogFileLocation(const Index& index) const
{
    const auto& [id, version, language] = index;
    QString path;
    if (productsPool) {
        const Product* product = productsPool->FindObject(id, version, language);
        if (product && product->GetPackage()) {
            path = product->GetPackage()->GetUserLogFileLocation();
        }
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        Log::LogWarning(QString("Cannot get location of user log file for product model '%1'")
                            .arg(DataModel::Manifest::GenerateObjectId(id, version.ToString(), language)));
        path = Log::GetLogFilePath(true);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            path = Log::GetLogFilePath(false);
        }
    }
    return path;
}

// Prepares the technical folders below the effective user's home, for the three installing modes
// only. A removal or a download leaves the home folder alone.
void Installer::CreateUserTechnicalDirectories()
{
    if (RefusedDuringRun("CreateUserTechnicalDirectories")) {
        return;
    }
    if (installMode != Core::InstallMode::Install && installMode != Core::InstallMode::Modify &&
        installMode != Core::InstallMode::Repair) {
        Log::LogInfo("CreateUserTechnicalDirectories: install mode doesnt fit, exit");
        return;
    }
    // The square brackets mark the name as a variable to resolve. The result is the user's home,
    // which serves both as the base of the two folders and as the argument of the final call.
    const QString home = metaVariables->ResolveAllNames("[" + Core::effectiveUserHomeVariableName + "]");
    Log::LogDebug(QString("homeDir = '%1'").arg(home));
    // Both folder names, one plain and one with a leading dot, are registered before the last
    // call, which acts on what has been registered. A new folder has to be added above that call.
    userTechnicalDirs->RegisterIfNotExist(Core::IO::JoinPath(home, Core::zolvaFolderNameLowCase));
    userTechnicalDirs->RegisterIfExists(Core::IO::JoinPath(home, "." + Core::zolvaFolderNameLowCase));
    userTechnicalDirs->CreateDirsAndChangeTheOwner(home);
}

// Works out the size and the installer's path for the add/remove-programs entry and stores them as
// variables. If a precondition fails, it returns before the first SetVariable, so earlier values
// stay as they were.
void Installer::CalculateARPData()
{
    const ComponentGraph* graph = activeProduct ? activeProduct->GetGraph() : nullptr;
    if (!productsPool || !graph || !graph->root) {
        return;
    }
    // An empty ARP id means the product wants no such entry, which is not an error. Reading the
    // manifest may throw, and that is logged as a warning so that it does not end the run.
    try {
        if (graph->root->GetManifest()->GetARP().GetId().isEmpty()) {
            return;
        }
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(
            QString("CalculateARPData: the product's manifest cannot be read: %1").arg(exception.GetReason()));
        return;
    }
    const Index active = activeProduct->GetIndex();
    qint64 installed = 0;
    for (const ObjectIndex& index : productsPool->GetIndexes()) {
        const Product* product = productsPool->FindObject(index.id, index.version, index.language);
        // Only a pooled product with the active product's own index counts, and only while it is
        // installed. For a first installation the sum therefore stays 0.
        if (product && product->GetIsInstalled() && product->GetIndex() == active) {
            installed += product->GetInstalledSize();
        }
    }
    // A removal reports what is installed now, while other modes add the size this run will
    // install. With 5 MiB installed and 10 MiB to come, the stored value is 15728640 / 1024 =
    // 15360; for a removal it is 5120. The division drops the remainder, so 1535 bytes give 1.
    const qint64 size = installMode == Core::InstallMode::Remove ? installed : GetInstallationSizeInBytes() + installed;
    metaVariables->SetVariable(Core::arpSizeVariableName, QVariant::fromValue<qint64>(size / 1024));
    metaVariables->SetVariable(
        Core::installerFilePathVariableName,
        Core::IO::JoinPath(metaVariables->GetValue(Core::installerLocationVariableName).toString(),
                           metaVariables->GetValue(Core::installerExecutableFileVariableName).toString()));
}

} // namespace ZolvaInstaller::InstallClient

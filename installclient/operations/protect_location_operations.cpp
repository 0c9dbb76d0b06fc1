#include "installclient/operations/protect_location_operations.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/component_graph.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/made_install_folder_note.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

QString FolderOf(const QString& file)
{
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

QString Clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString YesNo(bool value)
{
    return value ? "true" : "false";
}

void RemoveWithLine(const ProtectedDir& dir, const char* line)
{
    if (dir.Created()) {
        Log::LogInfo(QString(line).arg(dir.path));
        RemoveCreatedDir(dir);
    }
}

} // namespace

ProtectIntallLocationOperation::ProtectIntallLocationOperation(const QString& id, const QString& description,
                                                               ComponentGraph* graph, const QString& installerCache,
                                                               const QString& downloadCache,
                                                               const QString& databaseFile)
    : IOperation(id),
      description(description),
      graph(graph),
      installerCache(installerCache),
      downloadCache(downloadCache),
      databaseFolder(FolderOf(databaseFile))
{
}

QString ProtectIntallLocationOperation::GetId() const
{
    return QString("protect.operation.%1").arg(GetSessionId());
}

std::unique_ptr<InstallProgressBase> ProtectIntallLocationOperation::GetProgressInfo() const
{
    return std::make_unique<InstallProgressBase>(description);
}

bool ProtectIntallLocationOperation::ProtectInstallDirectories()
{
    if (!graph || !graph->root) {
        return true;
    }
    bool allReady = true;
    MarksReset reset(graph->pool);
    DFS(
        graph->root,
        [&](ComponentNode* node) {
            DataModel::UnifiedPackageManifest* manifest = nullptr;
            try {
                manifest = node->GetManifest();
            } catch (const Core::CoreException&) {
            }
            if (!manifest) {
                Log::LogError("Failed to get manifest");
                allReady = false;
                return;
            }
            const QString dirId = manifest->GetInstallationDirectory().GetId();
            const bool known = installDirectories.contains(dirId);
            Log::LogDebug(QString("Component '%1' has own installDir='%2', isSelected='%3', isInstalled='%4'")
                              .arg(manifest->GetId(), known ? "false" : dirId, YesNo(node->IsSelected()),
                                   YesNo(node->IsInstalled())));
            if (known || !node->IsSelected()) {
                return;
            }
            const QString path = node->metaVariables
                                     ? node->metaVariables->GetValue(Core::installDirVariableName, false).toString()
                                     : QString();
            if (node == graph->root) {
                NoteWhetherMade(*node, path);
            }
            ProtectedDir dir;
            if (!ProtectDirProcedure(path, "install dir", dir, true)) {
                allReady = false;
            }
            installDirectories.insert(dirId, dir);
        },
        ExitCondition{}, true);
    return allReady;
}

// The note goes down before the folder is made: a run cut short in between
// leaves a folder the next run knows as made, never a user's folder that it
// takes for one.
void ProtectIntallLocationOperation::NoteWhetherMade(const ComponentNode& root, const QString& path)
{
    if (productCacheFolder.isEmpty() || path.isEmpty()) {
        return;
    }
    const MadeInstallFolderNote note(productCacheFolder);
    // A run killed while it wrote the note left its temporary copy; a rerun
    // that finds the note in place keeps it and writes nothing.
    note.RemoveAbandonedWrites();
    const bool firstInstall = !root.IsInstalled();
    const QString chosen =
        root.metaVariables
            ? root.metaVariables->GetValue(MadeInstallFolderNote::chosenFolderVariableName, true).toString()
            : QString();
    const bool chosenMade = firstInstall && !chosen.isEmpty() && Clean(chosen) == Clean(path);
    if (!EntryExists(path) || chosenMade) {
        // A note that names the folder already (written when the location
        // was set, or by a run cut short before it made the folder) is on
        // the disk as it would be written again: it stays as it is.
        if ((note.Names(path) || note.Record(path)) && firstInstall) {
            notedInstallDir = path;
        }
    } else if (firstInstall && !note.Names(path)) {
        // The folder was there before the product's first install: no note
        // of an earlier attempt at another folder may stand for it.
        note.Forget(false);
    }
}

void ProtectIntallLocationOperation::Run()
{
    Log::LogInfo(QString("<ProtectIntallLocationOperation> ProtectIntallLocationOperation '%1' launched")
                     .arg(GetSessionId()));
    // The caches first: the note of a made installation folder lies in the
    // installer cache, which the rollback then knows as made here or not.
    bool allReady = ProtectDirProcedure(installerCache, "installer cache location", installerCacheDir, false);
    allReady &= ProtectDirProcedure(downloadCache, "download cache location", downloadCacheDir, false);
    allReady &= ProtectDirProcedure(databaseFolder, "cacheDb location", databaseDir, false);
    allReady &= ProtectInstallDirectories();
    emit Finished(allReady ? OperationCompletionStatus::Success : OperationCompletionStatus::SuccessWithFail);
}

void ProtectIntallLocationOperation::Rollback()
{
    if (SkipRollback()) {
        Log::LogInfo(QString("Skipping rolling back of '%1'.").arg(GetId()));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    Log::LogInfo("<ProtectIntallLocationOperation> Rollback started");
    for (const ProtectedDir& dir : std::as_const(installDirectories)) {
        RemoveWithLine(dir, "Removing created install directory '%1', if its empty");
    }
    // The note of a first install goes once the folder has, before the
    // installer cache it lies in. A folder made when the location was set
    // goes (and its note with it) when the installer ends: a rollback cut
    // short leaves the folder known as made.
    if (!notedInstallDir.isEmpty() && !EntryExists(notedInstallDir)) {
        MadeInstallFolderNote(productCacheFolder).Forget(true);
    }
    RemoveWithLine(downloadCacheDir, "Removing created download cache directory '%1', if its empty");
    RemoveWithLine(installerCacheDir, "Removing created installer cache directory '%1', if its empty");
    RemoveWithLine(databaseDir, "Removing created cacheDb directory '%1', if its empty");
    emit Finished(OperationCompletionStatus::Success);
    Log::LogInfo("<ProtectIntallLocationOperation> Rollback finished");
}

ProtectDownloadLocationOperation::ProtectDownloadLocationOperation(const QString& id, const QString& description,
                                                                   const QString& downloadLocation)
    : IOperation(id), description(description), downloadLocation(downloadLocation)
{
}

std::unique_ptr<InstallProgressBase> ProtectDownloadLocationOperation::GetProgressInfo() const
{
    return std::make_unique<InstallProgressBase>(description);
}

void ProtectDownloadLocationOperation::Run()
{
    Log::LogInfo("<ProtectDownloadLocationOperation> ProtectDownloadLocationOperation launched");
    const bool ready = ProtectDirProcedure(downloadLocation, "download location", downloadDir, false);
    emit Finished(ready ? OperationCompletionStatus::Success : OperationCompletionStatus::SuccessWithFail);
}

void ProtectDownloadLocationOperation::Rollback()
{
    if (SkipRollback()) {
        Log::LogInfo(QString("Skipping rolling back of '%1'.").arg(GetId()));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    Log::LogInfo("<ProtectDownloadLocationOperation> Rollback started");
    RemoveWithLine(downloadDir, "Removing created download directory '%1', if its empty");
    emit Finished(OperationCompletionStatus::Success);
    Log::LogInfo("<ProtectDownloadLocationOperation> Rollback finished");
}

} // namespace ZolvaInstaller::InstallClient::Operations

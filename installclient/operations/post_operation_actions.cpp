/*
 * Sets the installation state of a component node after a successful back-end run, and after the
 * removal of a whole product also clears what it left on disk. The clean-up keeps an order: first
 * the node's state, then the product's log copies, then its folder in the installer cache. That
 * folder is deleted only when its path passes checks on its text and with links resolved. A status
 * other than Success changes neither node nor disk.
 */
#include "installclient/operations/post_operation_actions.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/file_remover.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/engine/graph_node.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/made_install_folder_note.h"
#include "installclient/package/user_log_folder.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;
using DataModel::InstallationState;

namespace {

// The node's manifest, or null when it cannot be loaded.
DataModel::UnifiedPackageManifest* ManifestOf(ComponentNode* node)
{
    try {
        return node->GetManifest();
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<PostOperationAction> Cannot load the node's manifest: %1").arg(exception.GetReason()));
        return nullptr;
    }
}

// The state is set before the manifest is loaded, so a manifest that cannot be had costs only the
// id in the log line. The node must not be null.
void SetState(ComponentNode* node, InstallationState state)
{
    node->installationState = state;
    const DataModel::UnifiedPackageManifest* manifest = ManifestOf(node);
    Log::LogInfo(QString("Status of node '%1' is changed to %2")
                     .arg(manifest ? manifest->GetId() : QString(),
                          state == InstallationState::installed ? "Installed" : "NotInstalled"));
}

// Compares the text of the paths only. For the root "/a/cache", "/a/cache/p" gives "p" and passes,
// while "/a/cache" gives "." and "/a/other" gives "../other", and both are refused. A folder whose
// own name begins with ".." is refused as well.
bool IsStrictlyBelow(const QString& path, const QString& root)
{
    const QString relative = QDir(root).relativeFilePath(path);
    return !relative.isEmpty() && relative != "." && !relative.startsWith("..") && !QDir::isAbsolutePath(relative);
}

// Why the folder must not be deleted as a package's installer cache; empty
// when it may.
QString CacheRemovalRefusal(const QString& folder, const QString& root)
{
    if (folder.isEmpty()) {
        return QStringLiteral("the path is empty");
    }
    if (!QDir::isAbsolutePath(folder) || !QDir::isAbsolutePath(root)) {
        return QStringLiteral("the path or the installer cache root is not absolute");
    }
    // cleanPath folds the ".." parts first: with the root "/a/cache", "/a/cache/../x" becomes
    // "/a/x" and is refused.
    if (!IsStrictlyBelow(QDir::cleanPath(folder), QDir::cleanPath(root))) {
        return QStringLiteral("the path is not inside the installer cache root");
    }
    // The folder itself may be a link (the remover deletes the link); what
    // holds it must really lie inside the root.
    const QString realParent = QFileInfo(QFileInfo(QDir::cleanPath(folder)).absolutePath()).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, which leaves nothing to compare.
    // A parent equal to the root is the plain case of a folder directly in the cache, which the
    // strict test would refuse.
    if (!realParent.isEmpty() && !realRoot.isEmpty() && realParent != realRoot &&
        !IsStrictlyBelow(realParent, realRoot)) {
        return QStringLiteral("the path leads outside the installer cache root");
    }
    return QString();
}

} // namespace

void PostInstallAction::PostComplete(OperationCompletionStatus status)
{
    if (node && status == OperationCompletionStatus::Success) {
        SetState(node, InstallationState::installed);
    }
}

void PostInstallAction::PostRollback(OperationCompletionStatus status)
{
    if (node && status == OperationCompletionStatus::Success) {
        SetState(node, InstallationState::notinstalled);
    }
}

void PostRemoveAction::PostComplete(OperationCompletionStatus status)
{
    if (node && status == OperationCompletionStatus::Success) {
        SetState(node, InstallationState::notinstalled);
    }
}

// The note is read here, so what it says is fixed before the removal starts.
PostProductRemoveAction::PostProductRemoveAction(ComponentNode* node, const QString& packageInstallerCache,
                                                 const QString& installerCacheRoot)
    : PostRemoveAction(node),
      packageInstallerCache(packageInstallerCache),
      installerCacheRoot(installerCacheRoot),
      installDirMadeByInstall(MadeInstallFolderNote(packageInstallerCache).Read())
{
}

void PostProductRemoveAction::PostComplete(OperationCompletionStatus status)
{
    PostRemoveAction::PostComplete(status);
    // The base returns nothing, so its conditions are tested again; a failed removal keeps the
    // cache and the logs.
    if (!node || status != OperationCompletionStatus::Success) {
        return;
    }
    const DataModel::UnifiedPackageManifest* manifest = ManifestOf(node);
    if (!manifest || manifest->GetType() != DataModel::ManifestType::product) {
        return;
    }
    Log::LogInfo(QString("The product is removed, package installer cache ('%1') clean up.").arg(packageInstallerCache));
    // The copy holds the note that the install made the installation
    // folder: it goes last.
    RemoveLogFiles(manifest->GetObjectId());
    RemovePackageInstallerCache();
}

void PostProductRemoveAction::RemovePackageInstallerCache() const
{
    const QString refusal = CacheRemovalRefusal(packageInstallerCache, installerCacheRoot);
    if (!refusal.isEmpty()) {
        Log::LogError(QString("<PostProductRemoveAction> The package installer cache '%1' is not removed: %2.")
                          .arg(packageInstallerCache, refusal));
        return;
    }
    if (!QFileInfo(packageInstallerCache).exists()) {
        return;
    }
    Log::LogInfo("Removing package installer cache dir.");
    Core::Utils::FileRemover remover(QDir::cleanPath(packageInstallerCache), {}, true);
    remover.Execute();
}

void PostProductRemoveAction::RemoveLogFiles(const QString& productObjectId) const
{
    if (!node->metaVariables) {
        return;
    }
    const QString installDir = node->metaVariables->GetValue(Core::installDirVariableName, false).toString();
    if (installDir.isEmpty() || !QDir::isAbsolutePath(installDir) || !QFileInfo(installDir).isDir()) {
        return;
    }
    // The installation folder may be removed with the copies only when it is the one the note
    // names. cleanPath makes "/opt/p/" equal to a noted "/opt/p"; an empty note matches nothing,
    // as installDir is not empty here.
    UserLogFolder(installDir)
        .RemoveCopies(productObjectId, QDir::cleanPath(installDir) == installDirMadeByInstall
                                           ? UserLogFolder::EmptyInstallFolder::Remove
                                           : UserLogFolder::EmptyInstallFolder::Keep);
}

} // namespace ZolvaInstaller::InstallClient::Operations

/*
 * Walks the component graph from the root and settles each visited component's installation
 * folder, parents before children. A folder that is already set stays; otherwise the folder
 * recorded in the database is tried first and the manifest's default second, and a folder found
 * this way must pass the validation. Database answers, including "not recorded", are kept per
 * directory id in the filter object. Along the edges a child with its parent's directory id then
 * takes over the parent's folder, so the parent has to be settled before its edges are applied.
 */
#include "installclient/engine/filters/lock_installation_directory_filter.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "database/db/cache_database.h"
#include "installclient/engine/graph_walk.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

QString DirectoryId(const DataModel::UnifiedPackageManifest& manifest)
{
    return manifest.GetInstallationDirectory().GetId();
}

// A node without variables reads as an empty string, the same as a variable that holds an empty
// value, so callers cannot tell the two apart.
QString Variable(ComponentNode& node, const QString& name)
{
    return node.metaVariables ? node.metaVariables->GetValue(name, false).toString() : QString();
}

// The values set here are folders as recorded or already resolved: later
// templates insert them as written, never expand them again.
void SetVariable(ComponentNode& node, const QString& name, const QString& value)
{
    if (node.metaVariables) {
        node.metaVariables->SetLiteralVariable(name, value);
    }
}

// "InstallDir" counts as set when it reads as true: not empty, not "0" and
// not "false" in any letter case.
bool HasInstallDir(ComponentNode& node)
{
    return node.metaVariables && node.metaVariables->GetValue(Core::installDirVariableName, false).toBool();
}

} // namespace

LockInstallationDirectoryFilter::LockInstallationDirectoryFilter(ComponentGraph* graph,
                                                                 StowkeeperCommon::DB::CacheDatabase* database,
                                                                 MetaVariables::MetaVariablesManager* installerVariables)
    : BaseFilter(graph), database(database), installerVariables(installerVariables)
{
    stepName = "LockInstallationDirectoryFilter";
}

// Answers from the cache when the id was asked before, else from the database. An unrecorded id
// costs one query, a recorded one two (folder, then its products), and a repeated id none.
std::optional<LockInstallationDirectoryFilter::RecordedDirectory>
LockInstallationDirectoryFilter::Recorded(const QString& directoryId)
{
    // A folder without id is recorded under its own path, so an empty id
    // names no recorded directory.
    if (!database || directoryId.isEmpty()) {
        return std::nullopt;
    }
    // The cached value is itself an optional: a hit may hold nothing, which means the database was
    // asked and had no record. Testing the iterator rather than the value keeps such misses from
    // being asked again.
    if (const auto cached = directoryCache.constFind(directoryId); cached != directoryCache.cend()) {
        return *cached;
    }
    std::optional<RecordedDirectory> answer;
    ++ThreadWalkCounters().databaseQueries;
    const StowkeeperCommon::DB::InstallDir dir = database->GetInstallDir(directoryId);
    // Record id 0 stands for "no such row"; the answer then stays empty but is cached all the
    // same.
    if (dir.GetRecordId() != 0) {
        ++ThreadWalkCounters().databaseQueries;
        const QList<StowkeeperCommon::DB::Product> products = database->GetProductList(dir);
        // The first product in the list counts as the locking one. A recorded folder without
        // products still locks the node, with an empty product id.
        answer = RecordedDirectory{dir.GetPath(), products.isEmpty() ? QString() : products.first().GetId()};
    }
    directoryCache.insert(directoryId, answer);
    return answer;
}

// Leaves the node untouched when it returns false, so the caller can go on to the default folder.
bool LockInstallationDirectoryFilter::SetInstallationDirectoryByDataBase(ComponentNode& node)
{
    const DataModel::UnifiedPackageManifest* manifest = node.GetManifest();
    const std::optional<RecordedDirectory> recorded = manifest ? Recorded(DirectoryId(*manifest)) : std::nullopt;
    if (!recorded) {
        return false;
    }
    node.installationDirectoryLocked = true;
    // The recorded path is normalised first: "/opt/a/../b" is set as "/opt/b".
    SetVariable(node, Core::installDirVariableName, QDir::cleanPath(recorded->path));
    SetVariable(node, Core::productLockDirectoryVariableName, recorded->lockingProduct);
    return true;
}

// Resolves the manifest's path through the node's variables, adds the suffix, follows links and
// sets the result as a literal. With a resolved path "/opt/tool/" and instance id "a1" the folder
// before link resolution is "/opt/tool-a1": QDir drops the trailing slash, so the suffix extends
// the folder's name instead of naming a subfolder.
void LockInstallationDirectoryFilter::SetInstallationDirectoryByDefault(ComponentNode& node, bool appendInstanceId)
{
    const DataModel::UnifiedPackageManifest* manifest = node.GetManifest();
    if (!manifest) {
        return;
    }
    QString suffix;
    if (appendInstanceId && installerVariables) {
        const QString instanceId = installerVariables->GetValue(Core::instanceIdVariableName, false).toString();
        if (!instanceId.isEmpty()) {
            suffix = "-" + instanceId;
        }
    }
    Core::Log::LogDebug(QString("Installation directory addition: '%1").arg(suffix.isEmpty() ? "No addition" : suffix));
    bool ok = false;
    const QString path = manifest->GetInstallationDirectory().GetPath().GetCurrent();
    const QString resolved = node.metaVariables ? node.metaVariables->ResolveAllNames(path, ok) : path;
    // Without variables the path was taken as written and `ok` is still false, so the flag counts
    // only when there was something to resolve with.
    if (node.metaVariables && !ok) {
        throw Core::CoreException(
            QString("Failed to set default installation directory for node '%1'.").arg(manifest->GetObjectId()));
    }
    // An empty path stays empty (and fails the validation) rather than
    // becoming the working directory.
    const QString folder = resolved.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(resolved).path()) + suffix;
    // Recorded with the links on the way followed, as a folder the user
    // chooses is.
    SetVariable(node, Core::installDirVariableName, Core::IO::GetResolvedPath(folder));
}

void LockInstallationDirectoryFilter::ValidateInstallationDirectory(ComponentNode& node)
{
    const QString path = Core::IO::GetAbsolutePath(Variable(node, Core::installDirVariableName));
    if (path.isEmpty() || QFileInfo(path).isRelative()) {
        const DataModel::UnifiedPackageManifest* manifest = node.GetManifest();
        // Passing both values to one arg() call fills both places at once; a "%1" or "%2" inside
        // the id or path is not mistaken for a placeholder.
        throw Core::CoreException(QString("Incorrect value of default installation directory for node '%1': '%2'")
                                      .arg(manifest ? manifest->GetObjectId() : QString(), path));
    }
}

void LockInstallationDirectoryFilter::Execute()
{
    ComponentGraph* target = GraphWithRoot();
    if (!target) {
        return;
    }
    // Declared ahead of the walk so that it is destroyed after it, also when a validation throws
    // halfway.
    const MarksReset reset(target->pool);
    // Each node is entered once (under the first parent that reaches it);
    // what a child takes over from a parent is applied on every edge.
    WalkParentsFirst(
        target->root,
        [&](ComponentNode* node) {
            const DataModel::UnifiedPackageManifest* manifest = node->GetManifest();
            // The edge callback below dereferences the parent's manifest unchecked, so it relies
            // on a node refused here not turning up there as a parent.
            if (!manifest) {
                return false;
            }
            if (!HasInstallDir(*node)) {
                if (!SetInstallationDirectoryByDataBase(*node)) {
                    // The database comes first because a recorded folder must win over the
                    // default. The comparison with the root is what keeps the instance suffix off
                    // all other components.
                    SetInstallationDirectoryByDefault(*node, node == target->root);
                }
                ValidateInstallationDirectory(*node);
            } else if (const std::optional<RecordedDirectory> recorded = Recorded(DirectoryId(*manifest))) {
                node->installationDirectoryLocked = true;
                SetVariable(*node, Core::productLockDirectoryVariableName, recorded->lockingProduct);
            }
            return true;
        },
        [&](ComponentNode* parent, ComponentNode* child) {
            const DataModel::UnifiedPackageManifest* childManifest = child->GetManifest();
            if (!childManifest || DirectoryId(*childManifest) != DirectoryId(*parent->GetManifest())) {
                return;
            }
            // The flag is only raised here: a child that is locked already stays locked under an
            // unlocked parent. Folder and locking product, in contrast, are overwritten, so with
            // two parents sharing the child's id the edge walked last decides them.
            child->installationDirectoryLocked = child->installationDirectoryLocked || parent->installationDirectoryLocked;
            SetVariable(*child, Core::installDirVariableName,
                        QDir::cleanPath(Variable(*parent, Core::installDirVariableName)));
            SetVariable(*child, Core::productLockDirectoryVariableName,
                        Variable(*parent, Core::productLockDirectoryVariableName));
        },
        [](ComponentNode*) {});
}

} // namespace ZolvaInstaller::InstallClient

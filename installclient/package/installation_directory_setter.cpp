/*
 * Decides whether a requested installation directory may be used and, if so, writes it into the
 * variables of the components that share the product's directory. SetInstallationDirectory
 * prepares two forms of the path, holds the graph and runs its checks inside RunGuarded; a refusal
 * fills the local Answer and returns from the lambda, and the emit at the end reports it.
 * Initialize supplies the instances the occupancy check asks, so it has to run before the first
 * request for that check to find anything.
 */
#include "installclient/package/installation_directory_setter.h"

#include "core/core_constants.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "database/instance_set.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/reserved_installation_folders.h"
#include "installclient/package/worker_guard_p.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// One line for the user log and then the main log.
void LogForUser(Log::MessageType type, const QString& text)
{
    Log::Instance().Message(type, true, text);
    Log::Instance().Message(type, false, text);
}

// What the closing signal reports. The status starts as FailedInternalError, so a return that sets
// nothing, as for a missing manifest, is answered as a failure.
struct Answer {
    QString previous;
    QString restrictedSymbolsMessage;
    SetLocationStatus status = SetLocationStatus::FailedInternalError;
};

} // namespace

InstallationDirectorySetter::InstallationDirectorySetter(QObject* parent) : QObject(parent) {}

void InstallationDirectorySetter::Initialize(Core::Utils::LocationInstances* locationInstances,
                                             Core::Utils::BaseInstance* currentInstance)
{
    this->locationInstances = locationInstances;
    this->currentInstance = currentInstance;
}

void InstallationDirectorySetter::SetInstallationDirectory(ComponentGraph* graph, const QString& requestedValue)
{
    // A relative path would be resolved against whatever folder the
    // installer happens to run in: it is answered as given, and refused.
    const bool absolute = QDir::isAbsolutePath(requestedValue);
    // `requested` is only made absolute and is what the refusals and the signal show, while
    // `folder` also has its links followed and is what gets stored. If /opt/link leads to /data, a
    // request for /opt/link/app is answered under that name and recorded as /data/app.
    const QString requested = absolute ? Core::IO::GetAbsolutePath(requestedValue) : requestedValue;
    // The folder is recorded with the links above it (and at it) followed:
    // every later run, the removal included, works below what it names,
    // however the way to it changes.
    const QString folder = absolute ? Core::IO::GetResolvedPath(requestedValue) : requestedValue;
    Answer answer;
    // A graph without its product, its manifest, its variables or its pool
    // (whose marks the walk clears) is answered without a line.
    if (!graph || !graph->root || !graph->pool || !graph->root->metaVariables) {
        emit SetInstallationDirectoryFinished({}, requested, {}, SetLocationStatus::FailedInternalError);
        return;
    }
    // Held to the end of the function, so the checks, the walk and the writes share one hold; the
    // closing signal goes out inside it too.
    const auto hold = LockGraph(graph);
    ComponentNode* root = graph->root;
    MetaVariables::MetaVariablesManager& rootVariables = *root->metaVariables;
    RunGuarded(
        [&] {
            const DataModel::UnifiedPackageManifest* manifest = root->GetManifest();
            if (!manifest) {
                return;
            }
            // Read before the writes below, because afterwards the same variable names the new
            // folder. The brackets make the variable's name a reference for ResolveAllNames to
            // replace.
            const QString previous = Core::IO::GetAbsolutePath(
                rootVariables.ResolveAllNames(QString("[%1]").arg(Core::installDirVariableName)));
            const DataModel::InstallationDirectory directory = manifest->GetInstallationDirectory();
            const QString restrictions = directory.GetPathRestrictions();
            const QString symbolsMessage = Core::Utils::NotAllowedSymbolsMessage(restrictions);
            // Stored ahead of the first refusal, so that a refused request still tells the
            // receiver which directory stays in force.
            answer.previous = previous;

            // For a relative request `requested` and `folder` both still hold the raw text, so it
            // is refused before the checks that compare or look up folders.
            if (!absolute) {
                LogForUser(Log::error, QString("Cannot change installation directory to '%1', because it is not an "
                                               "absolute path.")
                                           .arg(requested));
                answer.status = SetLocationStatus::FailedRelativePath;
                return;
            }
            // Only the product's own lock refuses the request; a locked component below it is just
            // left out of the walk. The message names a product when the variable gives one.
            if (root->installationDirectoryLocked) {
                const QString product = rootVariables.GetValue(Core::productLockDirectoryVariableName).toString();
                LogForUser(Log::error,
                           product.isEmpty()
                               ? QString("Cannot change installation directory to '%1', because it is locked to '%2'.")
                                     .arg(requested, previous)
                               : QString("Cannot change the installation directory to '%1'. It is locked to '%2' "
                                         "because there is a product '%3' installed there.")
                                     .arg(requested, previous, product));
                answer.status = SetLocationStatus::FailedDirectoryLocked;
                return;
            }
            // Both forms are tested: a link may lead into a reserved folder, and a reserved path
            // may itself be a link that leads elsewhere.
            if (ReservedInstallationFolders().Contains(requested) || ReservedInstallationFolders().Contains(folder)) {
                LogForUser(Log::error, QString("Cannot change installation directory to '%1', because that folder "
                                               "cannot hold an installation.")
                                           .arg(requested));
                answer.status = SetLocationStatus::FailedDirectoryReserved;
                return;
            }
            if (Core::Utils::ContainsRestrictedSymbols(requested, restrictions)) {
                LogForUser(Log::warning, QString("Change installation directory from '%1' to '%2' unsuccessful due to "
                                                 "not allowed symbols in the path: '%3'.")
                                             .arg(previous, requested, restrictions));
                // This is the one outcome that fills the symbols message; with the others the
                // signal carries it empty.
                answer.restrictedSymbolsMessage = symbolsMessage;
                answer.status = SetLocationStatus::NotAllowedSymbolsInPath;
                return;
            }
            // Asked with the links followed, the form this setter stores, so that another path to
            // the same folder does not hide that it is occupied.
            if (StowkeeperCommon::InstanceSet(locationInstances, currentInstance).IsDirectoryOccupied(folder)) {
                LogForUser(Log::warning, QString("Change installation directory from '%1' to '%2' unsuccessful "
                                                 "because the requested path is occupied by another instance.")
                                             .arg(previous, requested));
                answer.status = SetLocationStatus::FailedDirectoryOccupied;
                return;
            }

            // The components to change are found first, so that a manifest
            // that fails to load on the way leaves every directory as it was.
            const QString directoryId = directory.GetId();
            QList<ComponentNode*> sharing;
            {
                // The block ties the marks to this one walk; only the list of nodes is carried out
                // of it.
                const MarksReset marks(graph->pool);
                DFS(root, [&](ComponentNode* node) {
                    const DataModel::UnifiedPackageManifest* own = node->GetManifest();
                    // With the product's directory id "app", an unlocked component with "app" is
                    // taken and one with "shared" keeps its own. The walk starts at the product
                    // node, which meets the same conditions, so its variable is changed by the
                    // loop below like the others.
                    if (own && node->metaVariables && !node->installationDirectoryLocked &&
                        own->GetInstallationDirectory().GetId() == directoryId) {
                        sharing.append(node);
                    }
                });
            }
            for (ComponentNode* node : sharing) {
                node->metaVariables->SetLiteralVariable(Core::installDirVariableName, folder);
            }
            LogForUser(Log::info, QString("Changed installation directory from '%1' to '%2'.").arg(previous, folder));
            answer.status = SetLocationStatus::Changed;
        },
        [&](const QString& reason) {
            LogForUser(Log::error, QString("Cannot change installation directory to '%1', due to internal error '%2'")
                                       .arg(requested, reason));
            // Drops what the lambda had filled in, so a failure after `previous` was stored still
            // reports empty strings with FailedInternalError.
            answer = Answer{};
        });
    emit SetInstallationDirectoryFinished(answer.previous, requested, answer.restrictedSymbolsMessage, answer.status);
}

} // namespace ZolvaInstaller::InstallClient

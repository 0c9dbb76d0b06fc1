/*
 * Runs the prerequisite stages in order and emits what they gathered. After a selection only the
 * filter over the component graph runs; before installing, disk space, permissions and manifest
 * signatures come first, provided there is a meta-variables manager. The disk space stage has to
 * lead: it replaces the directory map with resolved paths that the permission stage reuses, and
 * its verdict arms or drops the copies held by PayloadCopiesAhead. Before each of these stages the
 * run may be found called off, which ends the sequence with the other signal.
 */
#include "installclient/package/prerequisites_checker.h"

#include "core/log/log.h"
#include "core/platform/volumes.h"
#include "core/utils/saturating_add.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/graph_walk.h"
#include "installclient/package/payload_copies_ahead.h"
#include "installclient/package/worker_guard_p.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/free_disk_space.h"
#include "prerequisites/permission.h"
#include "prerequisites/signed_manifests.h"

#include <QDir>
#include <QHash>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using DataModel::PreRequisiteSequence;
using PreRequisiteManager::ExecutedPrerequisites;

namespace {

// A guarded stage's handler: the error line, and nothing else.
auto StageFailure(const char* stage)
{
    // The lambda keeps the pointer, not the text, so `stage` must outlive the handler; the string
    // literals passed in this file do.
    return [stage](const QString& reason) {
        Log::LogError(QString("Exception occured during execution of %1: '%2'").arg(stage, reason));
    };
}

// The folders to check with their meta-variable names resolved, sums of
// folders that resolve alike added (held at their bound). A folder still
// naming a variable, or relative, would be measured where the installer was
// started from: it is left out with an error line.
QHash<QString, qint64> ResolvedFolders(const QHash<QString, qint64>& sizes,
                                       MetaVariables::MetaVariablesManager& metaVariables)
{
    QHash<QString, qint64> resolved;
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size) {
        bool ok = false;
        const QString folder = metaVariables.ResolveAllNames(size.key(), ok);
        // Both tests are needed: a name can resolve without error and still give a relative path
        // such as "data/app".
        if (!ok || QDir::isRelativePath(folder)) {
            Log::LogError(QString("Cannot check the folder '%1': it is not an absolute path once its variables are "
                                  "resolved ('%2').")
                              .arg(size.key(), folder));
            continue;
        }
        // A new key starts at 0, so the first size is added to nothing. Keys that resolve to
        // "/opt/app" and "/opt/app/" with 100 and 50 bytes end as one entry of 150.
        qint64& sum = resolved[QDir::cleanPath(folder)];
        // A plain addition could overflow, and a sum that wrapped to a negative number would make
        // a huge need look like none.
        sum = Core::Utils::SaturatingAdd(sum, size.value());
    }
    return resolved;
}

// The manifests of the components the run hands to the back end: those
// selected and not disabled, installed ones only for a repair (a modify
// leaves them as they are).
QStringList ManifestsOfTheRun(ComponentGraph* graph, Core::InstallMode mode)
{
    QStringList manifests;
    // Without a graph or a root the list is empty, and the signature stage is given no manifests.
    if (!graph || !graph->root) {
        return manifests;
    }
    const auto hold = LockGraph(graph);
    // Declared after the lock and so destroyed before it: the marks are handled while the graph is
    // still held.
    const MarksReset marksReset(graph->pool);
    DFS(graph->root, [&](ComponentNode* node) {
        if (node->IsSelected() && !node->IsDisabled() &&
            (mode == Core::InstallMode::Repair || !node->IsInstalled())) {
            manifests.append(node->GetManifestFilePath());
        }
    });
    return manifests;
}

} // namespace

PreRequisitesChecker::PreRequisitesChecker(QObject* parent) : QObject(parent) {}

PreRequisitesChecker::PreRequisitesChecker(const PreRequisiteManager::PreRequisiteEnvironment& environment,
                                           QObject* parent)
    : QObject(parent), environment(environment)
{
}

void PreRequisitesChecker::RunFilter(ExecutedPrerequisites& results,
                                     MetaVariables::MetaVariablesManager* metaVariablesManager,
                                     ComponentGraph* componentGraph, Core::InstallMode installMode,
                                     PreRequisiteSequence sequence,
                                     const DataModel::PreRequisites& commonPreRequisites) const
{
    // The filter writes here through a pointer, so entries added before an exception survive it
    // and are merged after the guard.
    ExecutedPrerequisites gathered;
    // Held until the method returns, so the filter works through the graph under a single lock.
    const auto hold = LockGraph(componentGraph);
    RunGuarded(
        [&] {
            PreRequisitesFilter(componentGraph, metaVariablesManager, installMode, sequence, commonPreRequisites,
                                &gathered, environment)
                .Execute();
        },
        StageFailure("prerequisites filter"));
    results.insert(gathered);
}

void PreRequisitesChecker::PreRequisitesCheckAfterComponentSelection(
    MetaVariables::MetaVariablesManager* metaVariablesManager, ComponentGraph* componentGraph,
    Core::InstallMode installMode, DataModel::PreRequisites commonPreRequisites)
{
    Log::LogInfo("PreRequisitesCheckAfterComponentSelection");
    // Values kept from an earlier check must not decide this one, as the user may have changed
    // things in between.
    if (metaVariablesManager) {
        metaVariablesManager->ClearUpdatableValues();
    }
    ExecutedPrerequisites results;
    RunFilter(results, metaVariablesManager, componentGraph, installMode, PreRequisiteSequence::afterComponentSelection,
              commonPreRequisites);
    // Stands outside the guard, so the answer goes out even when the filter threw; the results are
    // then partial or empty.
    emit PreRequisitesCheckFinished(results, PreRequisiteSequence::afterComponentSelection);
}

void PreRequisitesChecker::PreRequisitesCheckBeforeInstall(MetaVariables::MetaVariablesManager* metaVariablesManager,
                                                           ComponentGraph* componentGraph,
                                                           Core::InstallMode installMode,
                                                           QHash<QString, qint64> directorySizes,
                                                           DataModel::PreRequisites commonPreRequisites)
{
    Log::LogInfo("PreRequisitesCheckBeforeInstall");
    constexpr PreRequisiteSequence sequence = PreRequisiteSequence::beforeInstall;
    PayloadCopiesAhead& ahead = PayloadCopiesAhead::OfThisRun();
    // A signal that came while the checks ran: the stages left are not run,
    // no test file is written, and nothing passes.
    const auto calledOff = [&](const char* stage) {
        // Returns true only after the signal has been emitted, so the caller must return at once;
        // going on would end in a second answer for the same request.
        if (!ahead.CalledOff()) {
            return false;
        }
        Log::LogWarning(QString("PreRequisitesCheckBeforeInstall is called off before the %1: the run ends before "
                                "its installation.")
                            .arg(QLatin1String(stage)));
        // Also drops copies that a passed space check has already armed, as no installation will
        // follow to place them.
        ahead.Discard();
        emit PreRequisitesCheckCalledOff(sequence);
        return true;
    };
    ExecutedPrerequisites results;
    if (calledOff("free disk space check")) {
        return;
    }
    if (metaVariablesManager) {
        RunGuarded(
            [&] {
                // Must precede the resolving on the next line, so that the folders are built from
                // fresh values.
                metaVariablesManager->ClearUpdatableValues();
                directorySizes = ResolvedFolders(directorySizes, *metaVariablesManager);
                const Core::Platform::IVolumes& volumes =
                    environment.volumes ? *environment.volumes : Core::Platform::SystemVolumes();
                // Held is read just before the check. With 1000 bytes needed in a folder and 400
                // already copied, the free figure has already shrunk by those 400, so only 600
                // more have to fit; without the held bytes they would be asked for twice.
                PreRequisiteManager::PreRequisiteFreeDiskSpace freeSpace({}, directorySizes, ahead.Held(), volumes);
                results = freeSpace.Execute(*metaVariablesManager, installMode, sequence, {});
                // The copies made during the count get their names only
                // after a pass; otherwise they go as they came, unnamed.
                if (freeSpace.Passed()) {
                    ahead.Arm();
                } else {
                    ahead.Discard();
                }
            },
            [&ahead](const QString& reason) {
                // An exception leaves no verdict, so the copies are dropped as after a failed
                // check; otherwise they would go on taking up disk space.
                ahead.Discard();
                StageFailure("free disk space prerequisite")(reason);
            });
        if (calledOff("permission check")) {
            return;
        }
        RunGuarded(
            [&] {
                // The keys are the resolved paths by now. A folder that ResolvedFolders left out
                // is therefore not tested for permissions either.
                PreRequisiteManager::PreRequisitePermission permission({}, directorySizes.keys());
                results.insert(permission.Execute(*metaVariablesManager, installMode, sequence, {}));
            },
            StageFailure("permission prerequisite"));
        if (calledOff("signature check")) {
            return;
        }
        RunGuarded(
            [&] {
                // The list is built inside the guard, so an exception during the graph walk counts
                // as this stage's failure. The graph lock is released when ManifestsOfTheRun
                // returns, before the signatures are checked.
                PreRequisiteManager::PreRequisiteSignedManifests signatures(
                    {}, ManifestsOfTheRun(componentGraph, installMode));
                results.insert(signatures.Execute(*metaVariablesManager, installMode, sequence, {}));
            },
            StageFailure("manifest signature prerequisite"));
    }
    // Outside the manager block, so a called-off run is also noticed when there is no manager.
    if (calledOff("prerequisites filter")) {
        return;
    }
    RunFilter(results, metaVariablesManager, componentGraph, installMode, sequence, commonPreRequisites);
    emit PreRequisitesCheckFinished(results, sequence);
}

} // namespace ZolvaInstaller::InstallClient

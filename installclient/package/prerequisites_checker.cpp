#include "installclient/package/prerequisites_checker.h"

#include "core/log/log.h"
#include "core/platform/volumes.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/package/worker_guard_p.h"
#include "prerequisites/free_disk_space.h"
#include "prerequisites/permission.h"

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using DataModel::PreRequisiteSequence;
using PreRequisiteManager::ExecutedPrerequisites;

namespace {

// A guarded stage's handler: the error line, and nothing else.
auto StageFailure(const char* stage)
{
    return [stage](const QString& reason) {
        Log::LogError(QString("Exception occured during execution of %1: '%2'").arg(stage, reason));
    };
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
    ExecutedPrerequisites gathered;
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
    if (metaVariablesManager) {
        metaVariablesManager->ClearUpdatableValues();
    }
    ExecutedPrerequisites results;
    RunFilter(results, metaVariablesManager, componentGraph, installMode, PreRequisiteSequence::afterComponentSelection,
              commonPreRequisites);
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
    ExecutedPrerequisites results;
    if (metaVariablesManager) {
        RunGuarded(
            [&] {
                metaVariablesManager->ClearUpdatableValues();
                const Core::Platform::IVolumes& volumes =
                    environment.volumes ? *environment.volumes : Core::Platform::SystemVolumes();
                PreRequisiteManager::PreRequisiteFreeDiskSpace freeSpace({}, directorySizes, volumes);
                results = freeSpace.Execute(*metaVariablesManager, installMode, sequence, {});
            },
            StageFailure("free disk space prerequisite"));
        RunGuarded(
            [&] {
                PreRequisiteManager::PreRequisitePermission permission({}, directorySizes.keys());
                results.insert(permission.Execute(*metaVariablesManager, installMode, sequence, {}));
            },
            StageFailure("permission prerequisite"));
    }
    RunFilter(results, metaVariablesManager, componentGraph, installMode, sequence, commonPreRequisites);
    emit PreRequisitesCheckFinished(results, sequence);
}

} // namespace ZolvaInstaller::InstallClient

#pragma once

#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "installclient/engine/component_graph.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_processor.h"
#include "prerequisites/prerequisite_result.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// The worker that runs the prerequisite checks depending on the user's
// choices: after each change of the selection, and just before installing,
// when the bytes each target directory receives are known; only the latter
// runs the free-disk-space and permission checks. It lives on the facade's
// worker thread and keeps nothing between runs.
//
// Every call answers with exactly one PreRequisitesCheckFinished, carrying
// whatever the stages gathered, or (before installing only) with one
// PreRequisitesCheckCalledOff. Each stage runs under its own handler: an
// exception of the core family or any other std::exception is logged and the
// later stages still run, so the facade's pending request always ends.
class PreRequisitesChecker : public QObject {
    Q_OBJECT

public:
    explicit PreRequisitesChecker(QObject* parent = nullptr);
    // Checks that look at `environment` (volumes, processes, the installer
    // lock) instead of the system's.
    explicit PreRequisitesChecker(const PreRequisiteManager::PreRequisiteEnvironment& environment,
                                  QObject* parent = nullptr);

signals:
    void
    PreRequisitesCheckFinished(const ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites& prerequisitesResults,
                               ZolvaInstaller::DataModel::PreRequisiteSequence preRequisiteSequence);
    // The run was called off (PayloadCopiesAhead::CalledOff) before the
    // checks ended: the stages left were not run, nothing passed.
    void PreRequisitesCheckCalledOff(ZolvaInstaller::DataModel::PreRequisiteSequence preRequisiteSequence);

public slots:
    // The prerequisites filter over the graph for the after-selection
    // sequence, with the manager's updatable values cleared first.
    void
    PreRequisitesCheckAfterComponentSelection(ZolvaInstaller::MetaVariables::MetaVariablesManager* metaVariablesManager,
                                              ZolvaInstaller::InstallClient::ComponentGraph* componentGraph,
                                              ZolvaInstaller::Core::InstallMode installMode,
                                              ZolvaInstaller::DataModel::PreRequisites commonPreRequisites);
    // Free disk space for `directorySizes` (directory -> bytes), the
    // permissions of those directories, then the prerequisites filter for
    // the before-install sequence; a later stage's entry replaces an earlier
    // one of the same id. Without a manager nothing runs. A run called off
    // before a stage ends the check there, without a result.
    void PreRequisitesCheckBeforeInstall(ZolvaInstaller::MetaVariables::MetaVariablesManager* metaVariablesManager,
                                         ZolvaInstaller::InstallClient::ComponentGraph* componentGraph,
                                         ZolvaInstaller::Core::InstallMode installMode,
                                         QHash<QString, qint64> directorySizes,
                                         ZolvaInstaller::DataModel::PreRequisites commonPreRequisites);

private:
    // Runs the filter and adds what it gathered, also when it threw.
    void RunFilter(PreRequisiteManager::ExecutedPrerequisites& results,
                   MetaVariables::MetaVariablesManager* metaVariablesManager, ComponentGraph* componentGraph,
                   Core::InstallMode installMode, DataModel::PreRequisiteSequence sequence,
                   const DataModel::PreRequisites& commonPreRequisites) const;

    PreRequisiteManager::PreRequisiteEnvironment environment;
};

} // namespace ZolvaInstaller::InstallClient

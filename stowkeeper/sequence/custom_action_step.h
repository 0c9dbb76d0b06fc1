#pragma once

#include "datamodel/actions/custom_action.h"
#include "stowkeeper/sequence/base_sequence_step.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::StowkeeperCommon {
class ICustomAction;
}

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Where a custom-action step stands in its sequence.
enum class CustomActionType : int {
    Pre = 0,             // before the package's files are handled
    Post = 1,            // after them
    CompleteSession = 2, // the deferred custom actions of the session
};

// Runs the custom actions of the package that belong to its place in the
// sequence. Which ones is decided when the step is made: the constructor
// creates them (and throws what creating throws, unless installation errors
// are ignored). Deferred post-install and post-remove actions are not run:
// the post step records them in the session once its own actions ran, and
// takes the records back when the sequence is rolled back, so an operation
// that did not succeed leaves none. The complete-session step runs only
// records that its package's signed manifest confirms.
class CustomActionStep : public BaseSequenceStep {
public:
    CustomActionStep(DataManager* dataManager, const QString& name, const CustomActionType& type);
    ~CustomActionStep() override;

    void Execute() override;
    void Rollback() override;
    bool IsRollbackOnFailure() const override { return rollbackOnFailure; }
    bool IsFailOnIgnoredRollback() const override { return failOnIgnoredRollback; }

    // What the step holds, in run order.
    const std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& GetActions() const { return actions; }
    const std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>>& GetRollbackActions() const
    {
        return rollbackActions;
    }
    // The custom actions the step records in the session when it has run.
    const QList<DataModel::CustomAction>& GetDeferredActions() const { return deferred; }

private:
    void Prepare(const CustomActionType& type);
    void PrepareForPackage(const CustomActionType& type);
    void PrepareFromSession();
    void WithdrawDeferredRecords();
    // Drops from the session the records of the first `ran` actions of a
    // completing run, which ran: a later completing run does not run them
    // again.
    void ForgetCompletedRecords(size_t ran);

    std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>> actions;
    std::vector<std::unique_ptr<StowkeeperCommon::ICustomAction>> rollbackActions;
    QList<DataModel::CustomAction> deferred;
    // The number of session records before this step appended its own; -1
    // while it has appended none.
    qsizetype recordsBefore = -1;
    // Of a completing step: the session position of the record of each
    // action, in the order of `actions`.
    std::vector<qsizetype> sessionRecords;
    bool rollbackOnFailure;
    bool failOnIgnoredRollback;
};

// The post step of a remove: its failure never rolls the remove back.
class PostRemoveCustomActionStep : public CustomActionStep {
public:
    using CustomActionStep::CustomActionStep;
    bool IsRollbackOnFailure() const override { return false; }
    // The files are gone and the removal goes on to its end, but a failed
    // action (one not marked to ignore failures) fails the run.
    bool IsFailOnIgnoredRollback() const override { return true; }
};

// Whether the custom action may run: its condition holds or it has none.
bool CheckExecutionCondition(const QString& id, const DataModel::ExecutionCondition& condition,
                             MetaVariables::MetaVariablesManager& variables);

// Appends one deferred record per custom action to the run's session (before
// a remove, after keeping copies of the manifest and cached payloads with
// CopyPayloads). Core::ArgumentException when the run has no session.
void SaveDeferredCustomAction(const QList<DataModel::CustomAction>& customActions, DataManager* dataManager);

// Copies the package manifest, its signature and the cached payloads into
// the run's log folder, below the package's object id; false when something
// was not copied (copy failures of the manifest and its signature throw).
bool CopyPayloads(DataManager* dataManager);

} // namespace ZolvaInstaller::Stowkeeper::Sequence

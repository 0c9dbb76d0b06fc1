#pragma once

#include "datamodel/datamodel_enums.h"
#include "prerequisites/prerequisite_result.h"
#include "ui/data_presenter.h"

#include <QList>
#include <QStringList>

namespace ZolvaInstaller::InstallClient::UI {

// Runs a list of prerequisite sequences one after the other for the
// presenter and collects the failed checks of all of them. The presenter
// asks for the current sequence, feeds the installer's answer back through
// Advance and AppendMessages, and asks again until the list is finished.
// Results stay until the next Reset or Restart. Main thread only.
class DataPresenter::PrerequisitesController {
public:
    using Sequence = DataModel::PreRequisiteSequence;
    using Results = QList<PreRequisiteManager::PreRequisiteResult>;

    explicit PrerequisitesController(IInstaller* installer) : installer(installer) {}

    // Forgets the results and starts the new list at its first sequence.
    void Reset(const QList<Sequence>& newChecklist);
    // Forgets the results and checks the same list again from its start.
    void Restart();
    // Asks the installer to check the current sequence; the after-loading
    // sequence is answered before this returns.
    void CheckCurrent();
    void Advance();
    // Collects the critical and warning results of one sequence, without
    // the repeats inside it.
    void AppendMessages(Sequence sequence);

    bool IsCurrent(Sequence sequence) const { return !IsFinished() && checklist.at(current) == sequence; }
    bool IsFinished() const { return current >= checklist.size(); }
    // Finished, and the last sequence was the before-install one.
    bool EndedBeforeInstall() const
    {
        return IsFinished() && !checklist.isEmpty() && checklist.last() == Sequence::beforeInstall;
    }
    // Finished, ending with the before-install sequence, and nothing
    // critical found.
    bool IsInstallationAllowed() const;
    bool IsListPrerequisitesEmpty() const { return criticalResults.isEmpty() && warningResults.isEmpty(); }
    // One rich text per result, "<p><b>title</b></p><p>description</p>".
    QStringList GetCriticalPrerequisites() const;
    QStringList GetWarningPrerequisites() const;
    const Results& GetCriticalPrerequisitesResults() const { return criticalResults; }
    const Results& GetWarningPrerequisitesResults() const { return warningResults; }
    bool AreAfterLoadingPrerequisitesPresent() const { return afterLoadingPrerequisitesPresent; }

private:
    void Clear();

    QList<Sequence> checklist;
    qsizetype current = 0;
    IInstaller* installer;
    Results criticalResults;
    Results warningResults;
    bool afterLoadingPrerequisitesPresent = false;
};

} // namespace ZolvaInstaller::InstallClient::UI

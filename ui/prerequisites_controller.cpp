/*
 * Steps through a list of prerequisite sequences and gathers what failed. Reset and Restart put
 * the position at 0, CheckCurrent hands the sequence there to the installer, Advance moves on and
 * AppendMessages fetches the results. They pile up in a critical and a warning list, of which only
 * the critical one counts in IsInstallationAllowed.
 */
#include "ui/prerequisites_controller.h"

#include "core/log/log.h"
#include "installclient/facade/i_installer.h"

namespace ZolvaInstaller::InstallClient::UI {

using Core::Log;
using PreRequisiteManager::PreRequisiteResult;

namespace {

// A check's title is a name, shown as written; its description is the
// rich text the check or its manifest gives (links and line breaks).
QStringList Texts(const QList<PreRequisiteResult>& results)
{
    QStringList texts;
    for (const PreRequisiteResult& result : results) {
        // Both values go in through one arg call, so a "%2" inside a title is not taken for the
        // description's place.
        texts.append(
            QString("<p><b>%1</b></p><p>%2</p>").arg(result.GetTitle().toHtmlEscaped(), result.GetDescription()));
    }
    return texts;
}

} // namespace

void DataPresenter::PrerequisitesController::Clear()
{
    criticalResults.clear();
    warningResults.clear();
    afterLoadingPrerequisitesPresent = false;
}

void DataPresenter::PrerequisitesController::Reset(const QList<Sequence>& newChecklist)
{
    Clear();
    checklist = newChecklist;
    current = 0;
}

// Unlike Reset, this also starts the first check.
void DataPresenter::PrerequisitesController::Restart()
{
    Clear();
    current = 0;
    CheckCurrent();
}

void DataPresenter::PrerequisitesController::CheckCurrent()
{
    if (IsFinished()) {
        Log::LogError("Cannot check prerequisites: checklist ended.");
        return;
    }
    if (!installer) {
        Log::LogError("Cannot check prerequisites: installer object is NULL");
        return;
    }
    installer->CheckPrerequisites(checklist.at(current));
}

// The position stops at the size of the checklist, which is the state IsFinished tests for.
void DataPresenter::PrerequisitesController::Advance()
{
    if (IsFinished()) {
        Log::LogWarning("Attempt to advance from the end of prerequisites checklist!");
        return;
    }
    ++current;
}

void DataPresenter::PrerequisitesController::AppendMessages(Sequence sequence)
{
    using DataModel::PreRequisiteType;
    if (!installer) {
        return;
    }
    const QList<PreRequisiteResult> critical = PreRequisiteManager::RemoveDuplicatedPrerequisiteMessages(
        installer->GetPrerequisitesForSequence(sequence, PreRequisiteType::critical));
    const QList<PreRequisiteResult> warnings = PreRequisiteManager::RemoveDuplicatedPrerequisiteMessages(
        installer->GetPrerequisitesForSequence(sequence, PreRequisiteType::warning));
    // Set from this sequence alone, so results of other sequences leave the flag as it is.
    if (sequence == Sequence::afterLoading) {
        afterLoadingPrerequisitesPresent = critical.size() + warnings.size() > 0;
    }
    // Repeats were removed within one sequence and one type only; the same message from two
    // sequences stays twice.
    criticalResults.append(critical);
    warningResults.append(warnings);
}

bool DataPresenter::PrerequisitesController::IsInstallationAllowed() const
{
    // Warnings do not bar the installation, but an empty or unfinished checklist does.
    return EndedBeforeInstall() && criticalResults.isEmpty();
}

QStringList DataPresenter::PrerequisitesController::GetCriticalPrerequisites() const
{
    return Texts(criticalResults);
}

QStringList DataPresenter::PrerequisitesController::GetWarningPrerequisites() const
{
    return Texts(warningResults);
}

} // namespace ZolvaInstaller::InstallClient::UI

/*
 * Runs the prerequisite checks as lists of sequences and tells the pages how each list ended.
 * Starting a list hands it to the prerequisites controller and asks for the current sequence;
 * onPrerequisitesChecked then takes one answer at a time, moves the list on and, after the last
 * answer, emits the outcome. followingLocationChange is shared between these steps: it marks a
 * list set up by FollowLocationChange, whose success is passed over silently.
 */
#include "ui/data_presenter.h"

#include "core/log/log.h"
#include "ui/guarded_call.h"
#include "ui/prerequisites_controller.h"

#include <QDir>

#include <utility>

namespace ZolvaInstaller::InstallClient::UI {

using Core::InstallMode;
using Core::Log;
using Sequence = DataModel::PreRequisiteSequence;

// Clearing the flag first makes the outcome of this list reported in full, even if a followed
// location change was still waiting for its answer.
void DataPresenter::StartChecklist(const QList<Sequence>& checklist)
{
    followingLocationChange = false;
    prerequisites->Reset(checklist);
    prerequisites->CheckCurrent();
}

void DataPresenter::initializePrerequisites()
{
    GuardedCall(owner, "initializePrerequisites", [this] { StartChecklist({Sequence::afterLoading}); });
}

void DataPresenter::CheckPrerequisites()
{
    // Emitted ahead of the guarded body, so the pages hear of it even when starting the checks
    // then throws.
    emit costlyActionStarted();
    GuardedCall(owner, "CheckPrerequisites", [this] {
        // The answer for afterComponentSelection only leads to the next check; the answer for
        // beforeInstall ends the list and, with no messages, gives
        // prerequisitesCheckSucceeded(false, false) and canStartInstallation.
        StartChecklist({Sequence::afterComponentSelection, Sequence::beforeInstall});
    });
}

void DataPresenter::CheckPrerequisitesAfterComponentSelection()
{
    emit costlyActionStarted();
    GuardedCall(owner, "CheckPrerequisitesAfterComponentSelection",
                [this] { StartChecklist({Sequence::afterComponentSelection}); });
}

void DataPresenter::CheckPrerequisitesBeforeInstall()
{
    // The folder an installation goes into (the default one, which a
    // recommended installation does not show) holds files of its own: it is
    // refused before the run, as a chosen one is, and another can be chosen.
    if (GetCurrentMode() == InstallMode::Install && !IsInstallDirLocked()) {
        // The cleaned path is compared and reported in one form: "C:/Apps/../Zolva/" becomes
        // "C:/Zolva". An empty location skips the refusal, and a refusal returns before
        // costlyActionStarted is emitted.
        const QString location = QDir::cleanPath(GetInstallationLocation());
        if (!location.isEmpty() && RefusedForHoldingFiles(location, location)) {
            return;
        }
    }
    emit costlyActionStarted();
    GuardedCall(owner, "CheckPrerequisitesBeforeInstall", [this] { StartChecklist({Sequence::beforeInstall}); });
}

void DataPresenter::RecheckPrerequisites()
{
    emit costlyActionStarted();
    GuardedCall(owner, "RecheckPrerequisites", [this] {
        followingLocationChange = false;
        prerequisites->Restart();
    });
}

void DataPresenter::FollowLocationChange()
{
    if (!prerequisites->EndedBeforeInstall()) {
        return;
    }
    Log::LogInfo("The installation location has changed: following the checks before installing.");
    // The list is set up without CheckCurrent, unlike in StartChecklist: this only makes
    // onPrerequisitesChecked accept an answer for beforeInstall.
    prerequisites->Reset({Sequence::beforeInstall});
    followingLocationChange = true;
}

// The answer for the current sequence moves the checklist on; the last one
// tells the pages how the whole list ended.
void DataPresenter::onPrerequisitesChecked(Sequence sequence)
{
    GuardedCall(owner, "onPrerequisitesChecked", [this, sequence] {
        // A late answer with no list running is harmless and only noted, while one for another
        // sequence than the current is an error; neither moves the list.
        if (prerequisites->IsFinished()) {
            Log::LogInfo("No active prerequisite checklist - ignoring checked sequence {}", int(sequence));
            return;
        }
        if (!prerequisites->IsCurrent(sequence)) {
            Log::LogError("Unexpected checked of prerequisite sequence {}", int(sequence));
            return;
        }
        // Advancing comes before the second IsFinished test, which thereby tells whether this
        // answer was the last one.
        prerequisites->Advance();
        prerequisites->AppendMessages(sequence);
        if (!prerequisites->IsFinished()) {
            prerequisites->CheckCurrent();
            return;
        }
        emit prerequisitesChanged();
        // Reads and clears the flag in one step, so the quiet handling covers a single list and is
        // already over when the signal below is emitted.
        if (std::exchange(followingLocationChange, false)) {
            // Only a new failure is shown; the user moves on as before.
            if (!prerequisites->IsListPrerequisitesEmpty()) {
                emit prerequisitesCheckFailed(prerequisites->AreAfterLoadingPrerequisitesPresent(), false);
            }
            return;
        }
        const bool afterComponents = sequence == Sequence::afterComponentSelection;
        if (prerequisites->IsListPrerequisitesEmpty()) {
            emit prerequisitesCheckSucceeded(sequence == Sequence::afterLoading, afterComponents);
            // A list that ends with another sequence, such as afterComponentSelection alone,
            // succeeds without giving leave to install.
            if (sequence == Sequence::beforeInstall) {
                emit canStartInstallation();
            }
        } else {
            emit prerequisitesCheckFailed(prerequisites->AreAfterLoadingPrerequisitesPresent(), afterComponents);
        }
    });
}

bool DataPresenter::DoPrerequisitesAllowInstallation() const
{
    return prerequisites->IsInstallationAllowed();
}

bool DataPresenter::IsListPrerequisitesEmpty() const
{
    return prerequisites->IsListPrerequisitesEmpty();
}

QStringList DataPresenter::GetCriticalPrerequisites() const
{
    return prerequisites->GetCriticalPrerequisites();
}

QStringList DataPresenter::GetWarningPrerequisites() const
{
    return prerequisites->GetWarningPrerequisites();
}

bool DataPresenter::AreAfterLoadingPrerequisitesPresent() const
{
    return prerequisites->AreAfterLoadingPrerequisitesPresent();
}

} // namespace ZolvaInstaller::InstallClient::UI

/*
 * Holds the wizard's pages as a flat list model with one current row. A SetStepsFrom method builds
 * the list for a mode and Fill swaps it in under a model reset; after that GoNext and GoBack walk
 * the rows, pass over those whose state IsNavigable rejects, and return the page to show. A move
 * that finds no row goes through FailNavigation, which logs and answers with the failure page, and
 * the current step stays where it was. Lookups outside the list give Undefined, None or -1 instead
 * of an error.
 */
#include "ui/models/steps_model.h"

#include "core/core_exception.h"
#include "core/log/log.h"

namespace ZolvaInstaller::InstallClient::UI {

using Core::InstallMode;
using Core::Log;

namespace {

constexpr PageState normal = PageState::Normal;

// The components page, the IDE integration page when it takes part, and the
// page that runs the work.
QList<StepsModel::Step> ComponentsIdeAnd(InstallerPage last, PageState ideIntegrationState)
{
    // PageState::None leaves the IDE page out altogether, while Invisible still takes a row that
    // navigation steps over. The result has two or three rows.
    QList<StepsModel::Step> steps{{InstallerPage::Components, normal}};
    if (ideIntegrationState != PageState::None) {
        steps.append({InstallerPage::IdeIntegration, ideIntegrationState});
    }
    steps.append({last, normal});
    return steps;
}

bool IsNavigable(PageState state)
{
    return state != PageState::None && state != PageState::Invisible;
}

} // namespace

StepsModel::StepsModel(QObject* parent) : QAbstractListModel(parent) {}

int StepsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(steps.size());
}

QVariant StepsModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    // The row is checked against the list as well, since an index kept from before a shorter
    // sequence still counts as valid.
    if (!index.isValid() || row < 0 || row >= steps.size()) {
        return {};
    }
    switch (role) {
    case StepRole:
        return static_cast<int>(steps.at(row).first);
    case StepIndexRole:
        return row;
    case StepStateRole:
        return static_cast<int>(steps.at(row).second);
    default:
        return {};
    }
}

void StepsModel::SetStepsFromStartup(InstallMode mode, PageState ideIntegrationState)
{
    const Step afterLoading{InstallerPage::PrerequisitesAfterLoading, normal};
    switch (mode) {
    case InstallMode::Install:
        // The Undefined row at index 0 is only a place to start from: the first GoNext lands on
        // Welcome at row 1, and GoBack from there fails because None is not navigable.
        Fill({{InstallerPage::Undefined, PageState::None}, {InstallerPage::Welcome, normal}});
        break;
    case InstallMode::Modify:
        Fill(QList<Step>{afterLoading} + ComponentsIdeAnd(InstallerPage::Modify, ideIntegrationState));
        break;
    case InstallMode::Repair:
        Fill({afterLoading, {InstallerPage::Repair, normal}});
        break;
    case InstallMode::Remove:
        Fill({afterLoading, {InstallerPage::Remove, normal}});
        break;
    case InstallMode::Download:
        Fill({afterLoading, {InstallerPage::ComponentsForDownloadOnly, normal}, {InstallerPage::Download, normal}});
        break;
    // Update ends here too and keeps the sequence there was.
    default:
        break;
    }
}

// Install without components and with PageState::None gives Welcome, ZolvaSIP and Install; with
// both optional pages it has five rows. A mode other than Install and Download throws before Fill,
// so the model stays untouched.
void StepsModel::SetStepsFromWelcome(InstallMode mode, bool withComponents, PageState ideIntegrationState)
{
    const Step welcome{InstallerPage::Welcome, normal};
    switch (mode) {
    case InstallMode::Install: {
        QList<Step> sequence{welcome};
        if (withComponents) {
            sequence.append({InstallerPage::Components, normal});
        }
        if (ideIntegrationState != PageState::None) {
            sequence.append({InstallerPage::IdeIntegration, ideIntegrationState});
        }
        sequence.append({{InstallerPage::ZolvaSIP, normal}, {InstallerPage::Install, normal}});
        Fill(sequence);
        break;
    }
    case InstallMode::Download:
        Fill({welcome, {InstallerPage::ComponentsForDownloadOnly, normal}, {InstallerPage::Download, normal}});
        break;
    default: {
        const QString text = QString("Mode %1 page sequence called from welcome dialog!").arg(static_cast<int>(mode));
        Log::LogError(text);
        throw Core::CoreException(text);
    }
    }
}

// Modify with an IDE state other than None gives four rows: Dashboard, Components, IdeIntegration,
// Modify. Install throws before Fill and changes nothing.
void StepsModel::SetStepsFromDashboard(InstallMode mode, PageState ideIntegrationState)
{
    const Step dashboard{InstallerPage::Dashboard, normal};
    switch (mode) {
    case InstallMode::Install: {
        const QString text = "Install mode page sequence called from dashboard!";
        Log::LogError(text);
        throw Core::CoreException(text);
    }
    case InstallMode::Modify:
        Fill(QList<Step>{dashboard} + ComponentsIdeAnd(InstallerPage::Modify, ideIntegrationState));
        break;
    case InstallMode::Repair:
        Fill({dashboard, {InstallerPage::Repair, normal}});
        break;
    case InstallMode::Remove:
        Fill({dashboard, {InstallerPage::Remove, normal}});
        break;
    case InstallMode::Download:
        Fill({dashboard, {InstallerPage::ComponentsForDownloadOnly, normal}, {InstallerPage::Download, normal}});
        break;
    case InstallMode::Update:
        Fill({dashboard, {InstallerPage::ProductUpdate, normal}});
        break;
    default:
        break;
    }
}

// The current step is set before endResetModel because listeners to modelReset, StepsFilterModel
// among them, read it at once and would place their window around the old step. The first fill
// moves it from -1 to 0 and therefore signals too.
void StepsModel::Fill(const QList<Step>& sequence)
{
    const int previousStep = currentStep;
    beginResetModel();
    steps = sequence;
    currentStep = 0;
    endResetModel();
    // The current-step property binds to this signal, so a new sequence that
    // moves the current step back to the first row must say so.
    if (previousStep != currentStep) {
        emit currentStepChanged();
    }
}

// The step moves only when a navigable row is found, and before the signal, so that listeners read
// the new row. From the initial -1 the search begins at row 0.
InstallerPage StepsModel::GoNext()
{
    for (int row = currentStep + 1; row < steps.size(); ++row) {
        if (IsNavigable(steps.at(row).second)) {
            currentStep = row;
            emit currentStepChanged();
            return steps.at(row).first;
        }
    }
    return FailNavigation("forward to", static_cast<int>(steps.size()));
}

InstallerPage StepsModel::GoBack()
{
    // The clamp to the list size keeps the first row looked at inside the list. At step 0 the loop
    // does not run and the move fails.
    for (int row = std::min(currentStep, static_cast<int>(steps.size())) - 1; row >= 0; --row) {
        if (IsNavigable(steps.at(row).second)) {
            currentStep = row;
            emit currentStepChanged();
            return steps.at(row).first;
        }
    }
    return FailNavigation("back to", -1);
}

InstallerPage StepsModel::GoCurrent()
{
    // The state is not asked here, so the page of a None or Invisible row is answered as well.
    if (currentStep >= 0 && currentStep < steps.size()) {
        return steps.at(currentStep).first;
    }
    return FailNavigation("to", currentStep);
}

// The row serves the log alone: the list size for a failed move forward, -1 for a failed move
// back.
InstallerPage StepsModel::FailNavigation(const char* direction, int row)
{
    Log::LogUserInterfaceError("Internal error: Cannot load an installer dialog.");
    Log::LogError(QString("<GUI> Cannot go %1 the installation dialog %2.").arg(direction).arg(row));
    return InstallerPage::InstallationFail;
}

InstallerPage StepsModel::GetPage(int row) const
{
    return row >= 0 && row < steps.size() ? steps.at(row).first : InstallerPage::Undefined;
}

PageState StepsModel::GetPageState(int row) const
{
    return row >= 0 && row < steps.size() ? steps.at(row).second : PageState::None;
}

int StepsModel::GetIndexOf(InstallerPage page) const
{
    // The first match wins if a page occurs twice.
    for (int row = 0; row < steps.size(); ++row) {
        if (steps.at(row).first == page) {
            return row;
        }
    }
    return -1;
}

void StepsModel::UpdatePageState(int row, PageState state)
{
    if (row < 0 || row >= steps.size()) {
        return;
    }
    steps[row].second = state;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {StepStateRole});
    // Sent although the step number is the same, so that StepsFilterModel filters again and passes
    // the signal on to readers of CurrentStep.
    emit currentStepChanged();
}

} // namespace ZolvaInstaller::InstallClient::UI

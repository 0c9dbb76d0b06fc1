/*
 * Narrows a StepsModel to the run of rows that a step bar can show. A reset of the source, a
 * change of its current step or a new maximum leads to updateFilter, which has ComputeWindow work
 * out the first and last row, stores them and makes the base class ask filterAcceptsRow again.
 * Navigation and state queries bypass the window and go straight to the source, with a neutral
 * answer when there is no StepsModel behind the proxy.
 */
#include "ui/models/steps_filter_model.h"

#include "ui/models/steps_model.h"

#include <algorithm>

namespace ZolvaInstaller::InstallClient::UI {

StepsFilterModel::StepsFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

// StepsModel gives its roles no names, so QML gets them from here.
QHash<int, QByteArray> StepsFilterModel::roleNames() const
{
    return {
        {StepsModel::StepRole, "Step"},
        {StepsModel::StepIndexRole, "StepIndex"},
        {StepsModel::StepStateRole, "StepState"},
    };
}

StepsModel* StepsFilterModel::Steps() const
{
    return qobject_cast<StepsModel*>(sourceModel());
}

void StepsFilterModel::setSourceModel(QAbstractItemModel* source)
{
    // Steps reads the current source, so the old model must be disconnected before the base class
    // swaps it. Setting the same model twice then leaves no doubled connections.
    if (StepsModel* previous = Steps()) {
        disconnect(previous, &StepsModel::currentStepChanged, this, &StepsFilterModel::updateFilter);
        disconnect(previous, &StepsModel::currentStepChanged, this, &StepsFilterModel::currentStepChanged);
        disconnect(previous, &QAbstractItemModel::modelReset, this, &StepsFilterModel::updateFilter);
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (StepsModel* steps = Steps()) {
        // Replaces a maximum set earlier; a later reset of the source does not change it.
        maximumVisibleSteps = steps->rowCount();
        // Slots run in connection order, so the window is already recomputed when
        // currentStepChanged is passed on.
        connect(steps, &StepsModel::currentStepChanged, this, &StepsFilterModel::updateFilter);
        connect(steps, &StepsModel::currentStepChanged, this, &StepsFilterModel::currentStepChanged);
        connect(steps, &QAbstractItemModel::modelReset, this, &StepsFilterModel::updateFilter);
    }
}

void StepsFilterModel::updateFilter()
{
    const std::optional<int> count = sourceModel() ? std::optional(sourceModel()->rowCount()) : std::nullopt;
    const Window window = ComputeWindow(maximumVisibleSteps, GetCurrentStep(), count);
    firstVisible = window.first;
    lastVisible = window.last;
    invalidateFilter();
}

void StepsFilterModel::SetMaximumVisibleSteps(int max)
{
    if (max == maximumVisibleSteps) {
        return;
    }
    maximumVisibleSteps = max;
    updateFilter();
}

StepsFilterModel::Window StepsFilterModel::ComputeWindow(int maximum, int current, std::optional<int> count)
{
    Window window{-1, -1};
    if (maximum > 0) {
        window = {current, current};
        if (maximum >= 2) {
            // Current step 5 gives rows 4 to 7 for a maximum of 4, and rows 3 to 7 for a maximum
            // of 5.
            window.first = current - (maximum - 1) / 2;
            window.last = window.first + maximum - 1;
        }
    }
    if (!count) {
        return window;
    }
    // The width is kept: maximum 5 at step 0 turns -2..2 into 0..4, cut at the last row. An empty
    // source ends as 0..-1, which accepts nothing.
    if (window.first < 0) {
        window = {0, std::min(window.last - window.first, *count - 1)};
    } else if (window.last > *count - 1) {
        // With 10 steps, maximum 5 and current step 9, the window 7..11 shifts by 2 to 5..9.
        const int shift = window.last - (*count - 1);
        window = {std::max(window.first - shift, 0), *count - 1};
    }
    return window;
}

bool StepsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return firstVisible <= sourceRow && sourceRow <= lastVisible;
}

InstallerPage StepsFilterModel::GoNext()
{
    StepsModel* steps = Steps();
    return steps ? steps->GoNext() : InstallerPage::Undefined;
}

InstallerPage StepsFilterModel::GoBack()
{
    StepsModel* steps = Steps();
    return steps ? steps->GoBack() : InstallerPage::Undefined;
}

InstallerPage StepsFilterModel::GoCurrent()
{
    StepsModel* steps = Steps();
    return steps ? steps->GoCurrent() : InstallerPage::Undefined;
}

PageState StepsFilterModel::GetPageState(int index) const
{
    const StepsModel* steps = Steps();
    return steps ? steps->GetPageState(index) : PageState::None;
}

int StepsFilterModel::CountAllSteps() const
{
    return sourceModel() ? sourceModel()->rowCount() : rowCount();
}

int StepsFilterModel::GetCurrentStep() const
{
    const StepsModel* steps = Steps();
    return steps ? steps->GetCurrentStep() : -1;
}

} // namespace ZolvaInstaller::InstallClient::UI

/*
 * Narrows a component list to the rows a run handles, sorts them by operation position and works
 * out which row is in progress. BeginRun sets the listing mode and, for a modification, records
 * what is installed; LoadOperationsList supplies the positions and IncrementOperation moves the
 * progress on. data() answers the position, in-progress and removal roles itself and leaves other
 * roles to the proxy base. The first unfinished row is cached until rows or data change. BeginRun
 * must come before a modification touches the installed state, because removals are recognised by
 * comparison with its snapshot.
 */
#include "ui/models/components_selection_filter_model.h"

#include "core/log/log.h"
#include "installclient/package/component_ui_model.h"
#include "ui/models/components_model.h"

namespace ZolvaInstaller::InstallClient::UI {

ComponentsSelectionFilterModel::ComponentsSelectionFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // A selection change is what adds and removes rows here.
    setFilterRole(ComponentsModel::IsSelectedRole);
    setSortRole(ComponentsModel::OperationPositionRole);
    // Fixes column and order once, so that the later invalidate() calls sort again by themselves;
    // without it the proxy would keep source order.
    sort(0, Qt::AscendingOrder);
    // Whatever changes the rows or their data may change which row is
    // being installed.
    connect(this, &QAbstractItemModel::modelReset, this, &ComponentsSelectionFilterModel::ForgetDoneRows);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ComponentsSelectionFilterModel::ForgetDoneRows);
    connect(this, &QAbstractItemModel::rowsInserted, this, &ComponentsSelectionFilterModel::ForgetDoneRows);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ComponentsSelectionFilterModel::ForgetDoneRows);
    connect(this, &QAbstractItemModel::dataChanged, this, &ComponentsSelectionFilterModel::ForgetDoneRows);
}

void ComponentsSelectionFilterModel::LoadOperationsList(const QStringList& operationsList)
{
    operations = operationsList;
    positions.clear();
    // insert() overwrites, so a repeated id keeps its last position: the list a, b, a gives a = 2
    // and b = 1.
    for (qsizetype position = 0; position < operations.size(); ++position) {
        positions.insert(operations.at(position), position);
    }
    currentOperationIndex = -1;
    ForgetDoneRows();
    // The proxy cannot see that the positions lessThan() reads have changed, so the order has to
    // be rebuilt explicitly.
    invalidate();
}

void ComponentsSelectionFilterModel::BeginRun(bool changes)
{
    listsChanges = changes;
    installedAtStart.clear();
    if (const QAbstractItemModel* source = sourceModel(); source && changes) {
        for (int row = 0; row < source->rowCount(); ++row) {
            const QModelIndex index = source->index(row, 0);
            if (const auto* component = index.data(ComponentsModel::ComponentRole).value<ComponentUIModel*>()) {
                installedAtStart.insert(component->StringIndex(),
                                        index.data(ComponentsModel::IsInstalledRole).toBool());
            }
        }
    }
    ForgetDoneRows();
    // The filter reads both the mode and the snapshot, so the rows are judged again only once both
    // are in place.
    invalidate();
}

bool ComponentsSelectionFilterModel::WasInstalled(const QModelIndex& sourceIndex) const
{
    const auto* component = sourceIndex.data(ComponentsModel::ComponentRole).value<ComponentUIModel*>();
    // A component missing from the snapshot counts as not installed, as does a row without a view
    // model.
    return component && installedAtStart.value(component->StringIndex(), false);
}

bool ComponentsSelectionFilterModel::IsRemoval(const QModelIndex& sourceIndex) const
{
    return listsChanges && WasInstalled(sourceIndex) && !sourceIndex.data(ComponentsModel::IsSelectedRole).toBool();
}

void ComponentsSelectionFilterModel::IncrementOperation()
{
    // The first call takes the index from -1 to 0, which is what lets data() mark row 0 as in
    // progress.
    ++currentOperationIndex;
    ForgetDoneRows();
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {ComponentsModel::IsBeingInstalledRole, ComponentsModel::IsInstalledRole});
    }
}

std::optional<qlonglong> ComponentsSelectionFilterModel::PositionOf(const QModelIndex& sourceIndex) const
{
    const auto* component = sourceIndex.data(ComponentsModel::ComponentRole).value<ComponentUIModel*>();
    if (!component) {
        return std::nullopt;
    }
    return positions.value(component->StringIndex(), -1);
}

int ComponentsSelectionFilterModel::FirstNotDoneRow() const
{
    if (!firstNotDone) {
        int row = 0;
        // A row is done when its installed state differs from its removal flag: an added component
        // at true and false, a removed one at false and true. With two done rows followed by an
        // open one, the loop stops at 2.
        while (row < rowCount() &&
               index(row, 0).data(ComponentsModel::IsInstalledRole).toBool() != IsRemoval(mapToSource(index(row, 0)))) {
            ++row;
        }
        firstNotDone = row;
    }
    return *firstNotDone;
}

QVariant ComponentsSelectionFilterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this) {
        return {};
    }
    if (role == ComponentsModel::OperationPositionRole) {
        const std::optional<qlonglong> position = PositionOf(mapToSource(index));
        if (!position) {
            Core::Log::LogWarning(QString("Cannot access component '%1' data from selection model.")
                                      .arg(index.data(ComponentsModel::NameRole).toString()));
            return {};
        }
        return *position;
    }
    if (role == ComponentsModel::IsBeingInstalledRole) {
        // Only the first row that is not done can be in progress, and the
        // first row only once an operation has started.
        const int row = FirstNotDoneRow();
        // If every row is done, the row number equals rowCount() and matches no index, so nothing
        // is marked.
        return index.row() == row && (row > 0 || currentOperationIndex >= 0);
    }
    if (role == ComponentsModel::IsRemovalRole) {
        return IsRemoval(mapToSource(index));
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> ComponentsSelectionFilterModel::roleNames() const
{
    if (!sourceModel()) {
        return {};
    }
    QHash<int, QByteArray> names = sourceModel()->roleNames();
    names.insert(ComponentsModel::IsInstalledRole, "IsInstalled");
    names.insert(ComponentsModel::IsBeingInstalledRole, "IsBeingInstalled");
    names.insert(ComponentsModel::IsRemovalRole, "IsRemoval");
    return names;
}

bool ComponentsSelectionFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return false;
    }
    const QModelIndex row = source->index(sourceRow, 0, sourceParent);
    if (!row.data(ComponentsModel::IsTopLevelVisibleRole).toBool()) {
        return false;
    }
    const bool selected = row.data(ComponentsModel::IsSelectedRole).toBool();
    // In a modification, a component both selected and installed before is unchanged and left out,
    // as is one that is neither. Selected alone means an addition, installed alone a removal.
    return listsChanges ? selected != WasInstalled(row) : selected;
}

bool ComponentsSelectionFilterModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    // Rows without a view model count as not run; the proxy's stable sort
    // keeps source order among equal positions.
    return PositionOf(sourceLeft).value_or(-1) < PositionOf(sourceRight).value_or(-1);
}

} // namespace ZolvaInstaller::InstallClient::UI

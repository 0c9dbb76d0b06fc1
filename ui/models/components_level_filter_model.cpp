/*
 * Narrows the components model to the rows whose IsTopLevelVisibleRole is true and reads them by
 * number. The filter works on source rows, the two readers on proxy rows, so the numbers differ
 * once a row is left out.
 */
#include "ui/models/components_level_filter_model.h"

#include "core/log/log.h"
#include "installclient/package/component_ui_model.h"
#include "ui/models/components_model.h"

namespace ZolvaInstaller::InstallClient::UI {

ComponentsLevelFilterModel::ComponentsLevelFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Only the top-level role decides; selection changes need no refilter.
    setFilterRole(ComponentsModel::IsTopLevelVisibleRole);
}

QVariant ComponentsLevelFilterModel::GetData(int idx, int role) const
{
    // A number out of range gives an invalid index, for which ComponentsModel returns an empty
    // value without a warning.
    return data(index(idx, 0), role);
}

ComponentUIModel* ComponentsLevelFilterModel::GetComponentByIndex(int idx) const
{
    if (idx < 0 || idx >= rowCount()) {
        Core::Log::LogWarning("Access to ComponentsLevelFilterModel by index {} is out of bounds", idx);
        return nullptr;
    }
    return data(index(idx, 0), ComponentsModel::ComponentRole).value<ComponentUIModel*>();
}

bool ComponentsLevelFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source) {
        return false;
    }
    // An empty answer converts to false, so a component whose visibility cannot be determined
    // stays hidden.
    return source->data(source->index(sourceRow, 0, sourceParent), ComponentsModel::IsTopLevelVisibleRole).toBool();
}

} // namespace ZolvaInstaller::InstallClient::UI

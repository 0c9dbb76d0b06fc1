/*
 * Answers the GUI's questions about components and passes its selection changes on to the
 * installer. Rows from the GUI are resolved against currentProductTopLevelComponents; where the
 * installer identifies components by Index, the pointer's Index is read first. Calls to the
 * installer go through Ask, which hands back their result. Flags asked for by row come from the
 * model's roles instead, so they are only as fresh as the models themselves.
 */
#include "ui/data_presenter.h"

#include "core/log/log.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/component_ui_model.h"

namespace ZolvaInstaller::InstallClient::UI {

using Core::Log;

// A row that finds no component gives null, which the caller has to handle. The error is logged
// only when a caller name is passed: the disabled-reason lookups pass nullptr, because a missing
// row is an ordinary case for them.
ComponentUIModel* DataPresenter::TopLevelComponent(int row, const char* caller) const
{
    ComponentUIModel* component = currentProductTopLevelComponents.GetComponentByIndex(row);
    if (!component && caller) {
        Log::LogError("Empty component model referred to by index {} in GUI", row);
    }
    return component;
}

// The component must not be null, because its name is read when a row finds no parent. Such a row
// is logged and left out, so the result can be shorter than the input: rows {0, 7} against a list
// of three give one Index.
QList<Index> DataPresenter::TopLevelIndexes(ComponentUIModel* component, const QList<int>& rows) const
{
    QList<Index> parents;
    for (int row : rows) {
        if (const ComponentUIModel* parent = currentProductTopLevelComponents.GetComponentByIndex(row)) {
            parents.append(parent->GetIndex());
        } else {
            Log::LogError(QString("Cannot find parent for component %1 in model").arg(component->GetName()));
        }
    }
    return parents;
}

// Valid rows run from 0 to rowCount() - 1, so with three rows both -1 and 3 answer false. A role
// without a value also reads as false, since an empty QVariant converts to false.
bool DataPresenter::TopLevelRole(int row, int role) const
{
    if (row < 0 || row >= currentProductTopLevelComponents.rowCount()) {
        return false;
    }
    return currentProductTopLevelComponents.index(row, 0).data(role).toBool();
}

void DataPresenter::SelectComponentByData(ComponentUIModel* component, const QList<int>& parentsToAlsoSelect)
{
    if (!component) {
        Log::LogError("Empty component model referred to in GUI");
        return;
    }
    const QList<Index> parents = TopLevelIndexes(component, parentsToAlsoSelect);
    // The lambda captures locals by reference, so it has to run before Ask returns.
    Ask("SelectComponentByData", [&](IInstaller& target) { target.SelectComponent(component->GetIndex(), parents); });
}

void DataPresenter::SelectComponentByIndexInProduct(int componentIndex)
{
    if (ComponentUIModel* component = TopLevelComponent(componentIndex, "SelectComponentByIndexInProduct")) {
        SelectComponentByData(component, {});
    }
}

void DataPresenter::TryDeselectComponentByData(ComponentUIModel* component, const QList<int>& ignoredParentIndecies)
{
    if (!component) {
        Log::LogError("Empty component model referred to in GUI");
        return;
    }
    const QList<Index> parents = TopLevelIndexes(component, ignoredParentIndecies);
    Ask("TryDeselectComponentByData",
        [&](IInstaller& target) { target.TryToDeselectComponent(component->GetIndex(), parents); });
}

void DataPresenter::TryDeselectComponentByIndexInProduct(int componentIndex)
{
    if (ComponentUIModel* component = TopLevelComponent(componentIndex, "TryDeselectComponentByIndexInProduct")) {
        Ask("TryDeselectComponentByIndexInProduct",
            [component](IInstaller& target) { target.TryToDeselectComponent(component->GetIndex(), {}); });
    }
}

// Each component gets an Ask of its own, and a null entry is logged and skipped, so the rest of
// the list is still processed.
void DataPresenter::DeselectComponents(const QList<ComponentUIModel*>& componentsToRemove)
{
    for (ComponentUIModel* component : componentsToRemove) {
        if (!component) {
            Log::LogError("Empty component model referred to from GUI");
            continue;
        }
        Ask("DeselectComponents", [component](IInstaller& target) { target.DeselectComponent(component->GetIndex()); });
    }
}

bool DataPresenter::IsComponentSelected(ComponentUIModel* component)
{
    return Ask("IsComponentSelected",
               [component](IInstaller& target) { return target.IsComponentSelected(component); });
}

bool DataPresenter::IsComponentInstalled(ComponentUIModel* componentData)
{
    // Null is answered here with a warning and never reaches the installer.
    if (!componentData) {
        Log::LogWarning("Requesting Installed status for null component data!");
        return false;
    }
    return Ask("IsComponentInstalled",
               [componentData](IInstaller& target) { return target.IsComponentInstalled(componentData); });
}

bool DataPresenter::IsIndexedComponentInstalled(int componentIndex)
{
    return TopLevelRole(componentIndex, ComponentsModel::IsInstalledRole);
}

bool DataPresenter::IsComponentDisabled(int componentIndex)
{
    return TopLevelRole(componentIndex, ComponentsModel::IsDisabledRole);
}

// Unlike the overload that takes a row, this one searches currentProductComponents, so it is not
// tied to row numbers of the top-level list. A component that the list does not hold counts as
// enabled.
bool DataPresenter::IsComponentDisabled(ComponentUIModel* component)
{
    const int row = currentProductComponents.GetComponentIndex(component);
    if (row < 0) {
        return false;
    }
    return currentProductComponents.index(row, 0).data(ComponentsModel::IsDisabledRole).toBool();
}

// A row outside the list hands the installer no component; the installer
// refuses that, and the refusal ends as the empty text.
QString DataPresenter::GetComponentDisabledReasonBrief(int componentIndex)
{
    ComponentUIModel* component = TopLevelComponent(componentIndex, nullptr);
    return Ask("GetComponentDisabledReasonBrief",
               [component](IInstaller& target) { return target.GetComponentDisabledReasonBrief(component); });
}

QString DataPresenter::GetComponentDisabledReasonFull(int componentIndex)
{
    ComponentUIModel* component = TopLevelComponent(componentIndex, nullptr);
    return Ask("GetComponentDisabledReasonFull",
               [component](IInstaller& target) { return target.GetComponentDisabledReasonFull(component); });
}

QString DataPresenter::GetComponentDisabledReasonBrief(ComponentUIModel* component)
{
    return Ask("GetComponentDisabledReasonBrief",
               [component](IInstaller& target) { return target.GetComponentDisabledReasonBrief(component); });
}

bool DataPresenter::IsValidComponentSelection() const
{
    const int rows = currentProductTopLevelComponents.rowCount();
    // With no top-level components there is nothing to choose, so an empty list must not block the
    // user. Otherwise one selected row is enough.
    if (rows == 0) {
        return true;
    }
    for (int row = 0; row < rows; ++row) {
        if (TopLevelRole(row, ComponentsModel::IsSelectedRole)) {
            return true;
        }
    }
    return false;
}

bool DataPresenter::HasVisibleComponents() const
{
    return currentProductTopLevelComponents.rowCount() > 0;
}

QStringList DataPresenter::GetUpgradedComponentVersions(ComponentUIModel* component) const
{
    if (!component) {
        Log::LogWarning("Getting upgraded versions for empty component");
        return {};
    }
    return Ask("GetUpgradedComponentVersions", [component](IInstaller& target) {
        try {
            return target.GetUpgradedVersions(component->GetIndex());
        } catch (const Core::InvalidOperationException& e) {
            Log::LogWarning("Cannot get component's upgraded versions from installer: {}", e.GetReason());
            // The type is spelled out because all returns of a lambda without a declared return
            // type must deduce the same type; a bare {} would not compile.
            return QStringList();
        }
    });
}

} // namespace ZolvaInstaller::InstallClient::UI

/*
 * Presents the installer's components as a flat, read-only Qt list. data() takes descriptive
 * values from the component itself and passes questions about its state to the installer through
 * AskInstaller, so no state is cached here and the change handlers only tell views to read again.
 * The list shares ownership of the components, while values given out through roles are plain
 * pointers. Reset replaces the whole list.
 */
#include "ui/models/components_model.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/component_ui_model.h"

#include <exception>

namespace ZolvaInstaller::InstallClient::UI {

using Core::Log;
using DataModel::DependencyType;

namespace {

// The plain QObject pointers are a form QML can walk through, but they do not keep the components
// alive.
QVariant Objects(const ComponentsModel::Components& components)
{
    QList<QObject*> objects;
    objects.reserve(components.size());
    for (const auto& component : components) {
        objects.append(component.get());
    }
    return QVariant::fromValue(objects);
}

// A component whose manifest gives no display title is shown by its id
// rather than as an empty line.
QString Readable(const QString& text, const ComponentUIModel& component)
{
    return text.isEmpty() ? std::get<0>(component.GetIndex()) : text;
}

} // namespace

ComponentsModel::ComponentsModel(IInstaller* installer, QObject* parent)
    : QAbstractListModel(parent), installer(installer)
{
}

ComponentsModel::~ComponentsModel() = default;

int ComponentsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means the children of a row are wanted, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(components.size());
}

QVariant ComponentsModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= components.size()) {
        return {};
    }
    ComponentUIModel* component = components.at(row).get();
    if (!component) {
        // For ComponentRole an empty entry still yields a typed null pointer, which
        // FindByInstallerIndex reads back and skips; other roles give an empty value.
        return role == ComponentRole ? QVariant::fromValue(component) : QVariant();
    }
    switch (role) {
    case NameRole:
        return Readable(component->GetName(), *component);
    case HtmlDescriptionRole:
        return component->GetHtmlDescription();
    case RequiredDependenciesRole:
        return Objects(component->GetDependencyList(DependencyType::required));
    case RecommendedDependenciesRole:
        return Objects(component->GetDependencyList(DependencyType::recommended));
    case OptionalDependenciesRole:
        return Objects(component->GetDependencyList(DependencyType::optional));
    case ComponentRole:
        return QVariant::fromValue(component);
    // These answers can change while the list stays the same, so they are asked for on each read.
    case IsSelectedRole:
    case IsInstalledRole:
    case IsDisabledRole:
    case IsTopLevelVisibleRole:
    case IsRequiredByProductRole:
        return AskInstaller(component, role);
    case ComponentVersionRole:
        return component->GetVersion();
    case InstalledSizeRole:
        return component->GetInclusiveInstalledSize();
    case DownloadSizeRole:
        return component->GetInclusiveDownloadedSize();
    case IsMutuallyExclusiveRole:
        return component->IsMutuallyExclusive();
    case WhatsIncludedTitleRole:
        return Readable(component->GetWhatsIncludedTitle(), *component);
    default:
        return {};
    }
}

QVariant ComponentsModel::AskInstaller(ComponentUIModel* component, int role) const
{
    // Without an installer the state roles are simply empty, and the descriptive ones still work.
    if (!installer) {
        return {};
    }
    // data() is called by Qt's views and proxies, which do not expect exceptions. A failure
    // therefore becomes a warning and an empty value, which a reader using toBool() takes as
    // false.
    try {
        switch (role) {
        case IsSelectedRole:
            return installer->IsComponentSelected(component);
        case IsInstalledRole:
            return installer->IsComponentInstalled(component);
        case IsDisabledRole:
            return installer->IsComponentDisabled(component);
        case IsTopLevelVisibleRole:
            return installer->IsTopLevelVisibleComponent(
                component, {DependencyType::required, DependencyType::recommended, DependencyType::optional});
        case IsRequiredByProductRole:
            // The same question as for IsTopLevelVisibleRole, but with only the required kind of
            // dependency passed along.
            return installer->IsTopLevelVisibleComponent(component, {DependencyType::required});
        default:
            return {};
        }
    } catch (const Core::CoreException& e) {
        Log::LogWarning(
            QString("Cannot get role %1 of component '%2': %3").arg(role).arg(component->StringIndex(), e.GetReason()));
    } catch (const std::exception& e) {
        Log::LogWarning(QString("Cannot get role %1 of component '%2': %3")
                            .arg(role)
                            .arg(component->StringIndex(), QString::fromLocal8Bit(e.what())));
    }
    return {};
}

bool ComponentsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Log::LogError("Logic error: Data is set through ComponentsModel (role {})", role);
    // The base implementation changes nothing and returns false, so a write is logged and refused.
    return QAbstractListModel::setData(index, value, role);
}

bool ComponentsModel::setData(const QModelIndex& index, const QVariant& value)
{
    return setData(index, value, Qt::EditRole);
}

// Only roles listed here can be used by name in QML. The others, such as ComponentRole and the two
// sizes, are still available to callers that pass the role number.
QHash<int, QByteArray> ComponentsModel::roleNames() const
{
    return {
        {NameRole, "Name"},
        {HtmlDescriptionRole, "HtmlDescription"},
        {RequiredDependenciesRole, "RequiredDependencies"},
        {RecommendedDependenciesRole, "RecommendedDependencies"},
        {OptionalDependenciesRole, "OptionalDependencies"},
        {IsSelectedRole, "IsSelected"},
        {ComponentVersionRole, "ComponentVersion"},
        {WhatsIncludedTitleRole, "ComponentWhatsIncludedTitle"},
    };
}

std::shared_ptr<ComponentUIModel> ComponentsModel::GetComponent(int row) const
{
    // Returning a shared pointer lets the caller keep the component beyond a later Reset; a row
    // out of range gives null.
    return row >= 0 && row < components.size() ? components.at(row) : nullptr;
}

int ComponentsModel::GetComponentIndex(ComponentUIModel* component) const
{
    if (!component) {
        return -1;
    }
    for (int row = 0; row < components.size(); ++row) {
        // Compares the components themselves, not their addresses, so another object that is equal
        // is found too. The first match wins and empty entries are passed over.
        if (components.at(row) && *components.at(row) == *component) {
            return row;
        }
    }
    return -1;
}

ComponentUIModel* ComponentsModel::FindByInstallerIndex(const Index& index) const
{
    for (int row = 0; row < rowCount(); ++row) {
        auto* component = data(this->index(row), ComponentRole).value<ComponentUIModel*>();
        if (!component) {
            Log::LogWarning(QString("Empty component row=%1 in components model").arg(row));
            continue;
        }
        const Index candidate = component->GetIndex();
        // All three parts must agree: an entry with the same id but a different second or third
        // part is not a match.
        if (std::get<0>(candidate) == std::get<0>(index) && std::get<1>(candidate) == std::get<1>(index) &&
            std::get<2>(candidate) == std::get<2>(index)) {
            return component;
        }
    }
    Log::LogWarning(QString("Cannot find component '%1,%2,%3' in components model")
                        .arg(std::get<0>(index), std::get<1>(index).ToString(), std::get<2>(index)));
    return nullptr;
}

void ComponentsModel::Reset(const Components& newSource)
{
    // The assignment has to stay between these two calls, so that views and proxies drop their old
    // indexes before the rows are replaced. Components held only by the old list are destroyed
    // within it.
    beginResetModel();
    components = newSource;
    endResetModel();
}

void ComponentsModel::AllRowsChanged(const QList<int>& roles)
{
    // An empty model has no rows to name; a change over invalid indexes
    // would only confuse the views.
    if (components.isEmpty()) {
        return;
    }
    // One signal covers the whole list: with five rows it runs from row 0 to row 4. Naming the
    // roles lets listeners ignore changes they do not use.
    emit dataChanged(index(0), index(rowCount() - 1), roles);
}

void ComponentsModel::OnSelectionChanged()
{
    // A selection can alter other components as well, so every row is announced rather than a
    // single one.
    AllRowsChanged({IsSelectedRole});
}

void ComponentsModel::OnSizesChanged()
{
    AllRowsChanged({InstalledSizeRole, DownloadSizeRole});
}

} // namespace ZolvaInstaller::InstallClient::UI

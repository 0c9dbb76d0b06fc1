#pragma once

#include "installclient/engine/object_index.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

namespace ZolvaInstaller::InstallClient {
class ComponentUIModel;
class IInstaller;
} // namespace ZolvaInstaller::InstallClient

namespace ZolvaInstaller::InstallClient::UI {

// Every component of the current product, one row per component view model.
// Texts and sizes come from the view model; selection, installed, disabled
// and top-level state are asked of the installer on every request. A query
// the installer refuses gives an invalid value and a warning; no exception
// leaves data().
class ComponentsModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Fixed numbers: QML passes several of them as plain numbers.
    enum Roles {
        NameRole = Qt::UserRole + 1,
        HtmlDescriptionRole = Qt::UserRole + 3,
        RequiredDependenciesRole = Qt::UserRole + 4,
        RecommendedDependenciesRole = Qt::UserRole + 5,
        OptionalDependenciesRole = Qt::UserRole + 6,
        IsSelectedRole = Qt::UserRole + 7,
        ComponentRole = Qt::UserRole + 8,
        IsInstalledRole = Qt::UserRole + 9,
        IsDisabledRole = Qt::UserRole + 10,
        IsTopLevelVisibleRole = Qt::UserRole + 11,
        IsRequiredByProductRole = Qt::UserRole + 12,
        ComponentVersionRole = Qt::UserRole + 13,
        InstalledSizeRole = Qt::UserRole + 14,
        OperationPositionRole = Qt::UserRole + 15,
        IsBeingInstalledRole = Qt::UserRole + 16,
        DownloadSizeRole = Qt::UserRole + 17,
        IsMutuallyExclusiveRole = Qt::UserRole + 18,
        // Given by the selection model of a run: the row is a component the
        // run removes.
        IsRemovalRole = Qt::UserRole + 19,
        WhatsIncludedTitleRole = Qt::UserRole + 205,
    };

    using Components = QList<std::shared_ptr<ComponentUIModel>>;

    explicit ComponentsModel(IInstaller* installer, QObject* parent = nullptr);
    ~ComponentsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The model is read only: writing is logged as an error and refused.
    Q_INVOKABLE bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Q_INVOKABLE bool setData(const QModelIndex& index, const QVariant& value);
    QHash<int, QByteArray> roleNames() const override;

    // The row's view model; empty for a row outside the model.
    std::shared_ptr<ComponentUIModel> GetComponent(int row) const;
    // The first row holding a view model of the same index; -1 for none.
    int GetComponentIndex(ComponentUIModel* component) const;
    // The view model of the row whose index is `index`; null (with a
    // warning) when no row has it.
    ComponentUIModel* FindByInstallerIndex(const Index& index) const;

    // Same view-model objects in the same order.
    bool operator==(const ComponentsModel& other) const { return components == other.components; }
    bool operator!=(const ComponentsModel& other) const { return !(*this == other); }

public slots:
    void Reset(const QList<std::shared_ptr<ZolvaInstaller::InstallClient::ComponentUIModel>>& newSource);
    void OnSelectionChanged();
    void OnSizesChanged();

private:
    // Tells the views that `roles` of every row changed.
    void AllRowsChanged(const QList<int>& roles);
    QVariant AskInstaller(ComponentUIModel* component, int role) const;

    IInstaller* installer;
    Components components;
};

} // namespace ZolvaInstaller::InstallClient::UI

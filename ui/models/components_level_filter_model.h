#pragma once

#include <QSortFilterProxyModel>

namespace ZolvaInstaller::InstallClient {
class ComponentUIModel;
}

namespace ZolvaInstaller::InstallClient::UI {

// The components visible at the top level of the product, in source order;
// the component-selection page reads its rows by number.
class ComponentsLevelFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ComponentsLevelFilterModel(QObject* parent = nullptr);

    Q_INVOKABLE QVariant GetData(int idx, int role) const;
    // The view model of proxy row `idx`; null (with a warning) outside.
    ComponentUIModel* GetComponentByIndex(int idx) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

} // namespace ZolvaInstaller::InstallClient::UI

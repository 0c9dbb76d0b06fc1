#pragma once

#include "core/version.h"
#include "installclient/engine/object_index.h"

#include <QMap>
#include <QSortFilterProxyModel>

namespace ZolvaInstaller::InstallClient::UI {

// One row per installed product id: the newest installed version, or the
// one the user chose; the product of the last completed action first, the
// others by name.
class InstalledProductsFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int installedProductsCount READ rowCount NOTIFY installedProductsCountChanged)

public:
    explicit InstalledProductsFilterModel(QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setSourceModel(QAbstractItemModel* source) override;

    // Shows the instance of proxy row `rowIndex`'s product whose version
    // text is `version`, until the installed products are refreshed. False
    // (and nothing changes) when the row has no product or none of its
    // versions reads `version`.
    Q_INVOKABLE bool SetVersion(int rowIndex, QString version);
    void UpdateMostRecentProduct(const Index& product);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return QSortFilterProxyModel::rowCount(parent);
    }

signals:
    void installedProductsCountChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

private slots:
    void onSourceModelReset();

private:
    bool IsMostRecent(const Index& product) const;
    void SortAgain();

    QMap<QString, Core::Version> chosenVersions;
    Index mostRecentProduct;
};

} // namespace ZolvaInstaller::InstallClient::UI

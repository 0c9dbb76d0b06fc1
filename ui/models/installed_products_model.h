#pragma once

#include "installclient/engine/object_index.h"
#include "ui/models/html_text_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Display;
}
namespace ZolvaInstaller::InstallClient {
class IInstaller;
class ProductUIModel;
} // namespace ZolvaInstaller::InstallClient

namespace ZolvaInstaller::InstallClient::UI {

// One row per installed product instance as the installer reports them,
// with the product's links cut into link tokens and the update found for it.
class InstalledProductsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        ProductDataRole = Qt::UserRole + 101,
        ProductLinksRole = Qt::UserRole + 102,
        VersionsRole = Qt::UserRole + 103,
        VersionValuesRole = Qt::UserRole + 105,
        UpdateInfoRole = Qt::UserRole + 106,
    };

    struct ProductRepresentation {
        std::shared_ptr<ProductUIModel> product;
        TextTokens links;
    };

    explicit InstalledProductsModel(QObject* parent = nullptr);
    ~InstalledProductsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilds the rows from the installer's installed products, in the
    // reverse of the installer's order.
    void Reset(IInstaller* installer);
    // Attaches the updates found to the rows of their products.
    void SetUpdatesInfo(const QMap<Index, DataModel::Display>& updates);
    QList<Index> GetUpdateAvailableProductList() const;

private:
    // The rows whose product has the id of `row`'s product, in row order.
    const QList<int>& RowsOfSameId(int row) const;

    QList<ProductRepresentation> products;
    // Product id -> its rows, for the version roles.
    QHash<QString, QList<int>> rowsById;
};

} // namespace ZolvaInstaller::InstallClient::UI

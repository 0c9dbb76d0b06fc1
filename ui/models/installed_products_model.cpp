/*
 * Holds the installed products as rows and serves their links, the versions sharing a product id
 * and any update found. Reset fetches the products from the installer, cuts their links into
 * tokens and indexes the rows by id; data() uses that index for both version roles. SetUpdatesInfo
 * works on the existing rows, so it has to follow a Reset that filled them.
 * GetUpdateAvailableProductList then reports which rows carry an update.
 */
#include "ui/models/installed_products_model.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/display/display.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/product_ui_model.h"
#include "metavariables/meta_variables_manager.h"
#include "ui/models/text_token.h"

#include <QUrl>

namespace ZolvaInstaller::InstallClient::UI {

using Core::Log;

namespace {

TextTokens LinkTokens(const ProductUIModel& product)
{
    TextTokens tokens;
    for (const QString& link : product.GetHtmlLinks()) {
        // The tokens of each link are joined into one flat list, so the boundaries between the
        // product's links are not kept.
        tokens.append(HtmlTextModel::Parse(link));
    }
    return tokens;
}

QString IconText(const DataModel::MediaResource& icon)
{
    if (!icon.GetFileName().isEmpty()) {
        return QUrl::fromLocalFile(icon.GetFileName()).toString();
    }
    if (!icon.GetBase64().isEmpty()) {
        return icon.GetBase64();
    }
    return icon.GetUrl();
}

// The product model of an update. It borrows its variable manager, so the
// manager lives exactly as long as the model.
std::shared_ptr<ProductUIModel> UpdateModel(const DataModel::Display& display)
{
    const DataModel::MediaResource icon = display.GetIcon();
    const DataModel::LocalizedResource resource = display.GetCurrentLocalizedResource();
    auto variables = std::make_shared<MetaVariables::MetaVariablesManager>();
    auto* update =
        new ProductUIModel(Index{QString(), Core::Version(), QString()}, resource.GetTitle(), resource.GetVersion(),
                           IconText(icon), icon.GetScaleFactor(), resource.GetDescription(),
                           resource.GetWhatsIncludedTitle(), resource.GetLinks(), {}, *variables, nullptr);
    // The deleter holds its own reference to the manager and deletes the model first, so the
    // manager is still there while the model's destructor runs.
    return std::shared_ptr<ProductUIModel>(update, [variables](ProductUIModel* model) { delete model; });
}

QList<QObject*> Objects(const TextTokens& tokens)
{
    QList<QObject*> objects;
    objects.reserve(tokens.size());
    for (const auto& token : tokens) {
        // Ownership stays with the shared pointers in the row, so the objects are valid only until
        // the rows are rebuilt.
        objects.append(token.get());
    }
    return objects;
}

} // namespace

InstalledProductsModel::InstalledProductsModel(QObject* parent) : QAbstractListModel(parent) {}

InstalledProductsModel::~InstalledProductsModel() = default;

int InstalledProductsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(products.size());
}

const QList<int>& InstalledProductsModel::RowsOfSameId(int row) const
{
    // A shared empty list lets the method return a reference even when the id is not found,
    // without adding an entry to the index. The row itself must be in range; data() checks that
    // before calling.
    static const QList<int> none;
    const auto found = rowsById.constFind(std::get<0>(products.at(row).product->GetIndex()));
    return found == rowsById.cend() ? none : *found;
}

QVariant InstalledProductsModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= products.size()) {
        return {};
    }
    const ProductRepresentation& representation = products.at(row);
    ProductUIModel* product = representation.product.get();
    switch (role) {
    case ProductDataRole:
        return QVariant::fromValue(product);
    case ProductLinksRole:
        return QVariant::fromValue(Objects(representation.links));
    case VersionsRole: {
        QStringList versions;
        for (int other : RowsOfSameId(row)) {
            versions.append(products.at(other).product->GetVersion());
        }
        return versions;
    }
    case VersionValuesRole: {
        QList<Core::Version> versions;
        // Same rows in the same order as the version texts above. The filter model depends on this
        // when it turns a chosen text into a version value.
        for (int other : RowsOfSameId(row)) {
            versions.append(std::get<1>(products.at(other).product->GetIndex()));
        }
        return QVariant::fromValue(versions);
    }
    case UpdateInfoRole:
        return QVariant::fromValue(product->GetAvailableUpdate());
    default:
        return {};
    }
}

QHash<int, QByteArray> InstalledProductsModel::roleNames() const
{
    // VersionValuesRole gets no name, so QML delegates cannot read it by name; the filter model
    // asks for it by number.
    return {
        {ProductDataRole, "ProductData"},
        {ProductLinksRole, "ProductLinks"},
        {VersionsRole, "Versions"},
        {UpdateInfoRole, "UpdateInfo"},
    };
}

void InstalledProductsModel::Reset(IInstaller* installer)
{
    beginResetModel();
    products.clear();
    rowsById.clear();
    QList<std::shared_ptr<ProductUIModel>> installed;
    // If the query fails or there is no installer, the list stays empty and the reset still
    // completes, leaving a model without rows. The error must be caught here, or endResetModel()
    // would be skipped.
    try {
        if (installer) {
            installed = installer->GetInstalledProducts();
        }
    } catch (const Core::CoreException& e) {
        Log::LogError(QString("Cannot get the installed products: %1").arg(e.GetReason()));
    }
    for (const auto& product : installed) {
        if (product) {
            // Prepending reverses the installer's order, and null entries get no row, so the other
            // methods can use the product pointer unchecked.
            products.prepend({product, LinkTokens(*product)});
        }
    }
    // Row numbers are final only after all the prepending, so the index is built in a second pass.
    // If the installer reports A 1.0, B 1.0, A 2.0, the rows are A 2.0, B 1.0, A 1.0, and A maps
    // to 0 and 2.
    for (int row = 0; row < products.size(); ++row) {
        rowsById[std::get<0>(products.at(row).product->GetIndex())].append(row);
    }
    endResetModel();
}

void InstalledProductsModel::SetUpdatesInfo(const QMap<Index, DataModel::Display>& updates)
{
    for (int row = 0; row < products.size(); ++row) {
        ProductUIModel& product = *products.at(row).product;
        // The lookup uses the full index, so an update reaches only the exact instance it was
        // found for, not other versions with the same id. Rows without a match keep the update
        // they already had.
        const auto found = updates.constFind(product.GetIndex());
        if (found == updates.cend()) {
            continue;
        }
        product.SetAvailableUpdate(UpdateModel(*found));
        const QModelIndex changed = index(row);
        // Only the update role is announced, for this one row, so views need not read the product
        // or its links again.
        emit dataChanged(changed, changed, {UpdateInfoRole});
    }
}

QList<Index> InstalledProductsModel::GetUpdateAvailableProductList() const
{
    QList<Index> indexes;
    for (const ProductRepresentation& representation : products) {
        if (representation.product->GetAvailableUpdate()) {
            indexes.append(representation.product->GetIndex());
        }
    }
    return indexes;
}

} // namespace ZolvaInstaller::InstallClient::UI

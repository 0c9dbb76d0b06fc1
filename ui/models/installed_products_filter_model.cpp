/*
 * Reduces the installed product instances to the version to show for each product id and puts the
 * most recently handled product first. SetVersion stores a choice by product id, which
 * filterAcceptsRow prefers over the newest version; a reset of the source drops the choices.
 * UpdateMostRecentProduct changes only the order, through SortAgain. Filtering relies on the
 * source's version roles, which list the versions of every instance sharing an id.
 */
#include "ui/models/installed_products_filter_model.h"

#include "core/log/log.h"
#include "installclient/package/product_ui_model.h"
#include "ui/models/installed_products_model.h"

namespace ZolvaInstaller::InstallClient::UI {

namespace {

ProductUIModel* ProductOf(const QModelIndex& index)
{
    return index.data(InstalledProductsModel::ProductDataRole).value<ProductUIModel*>();
}

} // namespace

InstalledProductsFilterModel::InstalledProductsFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The count property reads rowCount(), so the signals that can change the number of rows are
    // passed on as its notification.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            &InstalledProductsFilterModel::installedProductsCountChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &InstalledProductsFilterModel::installedProductsCountChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &InstalledProductsFilterModel::installedProductsCountChanged);
}

Qt::ItemFlags InstalledProductsFilterModel::flags(const QModelIndex& index) const
{
    // The root is no item and stays without flags.
    const Qt::ItemFlags base = QSortFilterProxyModel::flags(index);
    // Adds the editable flag to whatever the source reports, so views treat the rows as editable
    // even if the source does not.
    return index.isValid() ? base | Qt::ItemIsEditable : base;
}

QHash<int, QByteArray> InstalledProductsFilterModel::roleNames() const
{
    return sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
}

void InstalledProductsFilterModel::setSourceModel(QAbstractItemModel* source)
{
    // The base class does not know this extra connection, so it must be removed here. Otherwise an
    // old source could still clear the choices, and setting the same source twice would run the
    // slot twice.
    if (sourceModel()) {
        disconnect(sourceModel(), &QAbstractItemModel::modelReset, this,
                   &InstalledProductsFilterModel::onSourceModelReset);
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        connect(source, &QAbstractItemModel::modelReset, this, &InstalledProductsFilterModel::onSourceModelReset);
    }
}

void InstalledProductsFilterModel::onSourceModelReset()
{
    // Choices go first, because the filter below would otherwise still apply a version picked
    // before the refresh. The proxy may already have filtered the new rows with the old choices,
    // hence the explicit invalidation.
    chosenVersions.clear();
    invalidateFilter();
    SortAgain();
}

void InstalledProductsFilterModel::SortAgain()
{
    // sort() of the column already sorted does nothing while sorting is
    // dynamic, so a new most recent product needs the order rebuilt.
    if (sortColumn() == 0 && sortOrder() == Qt::AscendingOrder) {
        invalidate();
    } else {
        sort(0, Qt::AscendingOrder);
    }
}

void InstalledProductsFilterModel::UpdateMostRecentProduct(const Index& product)
{
    mostRecentProduct = product;
    SortAgain();
}

bool InstalledProductsFilterModel::IsMostRecent(const Index& product) const
{
    // All three parts must match, so another installed version of the same product is not moved to
    // the top.
    return std::get<0>(product) == std::get<0>(mostRecentProduct) &&
           std::get<2>(product) == std::get<2>(mostRecentProduct) &&
           std::get<1>(product) == std::get<1>(mostRecentProduct);
}

bool InstalledProductsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceModel()) {
        return false;
    }
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    const ProductUIModel* product = ProductOf(row);
    if (!product) {
        return false;
    }
    const Index index = product->GetIndex();
    const Core::Version& version = std::get<1>(index);
    const auto chosen = chosenVersions.constFind(std::get<0>(index));
    // A choice replaces the newest-version rule for this id: with 1.0 and 2.0 installed, choosing
    // 1.0 accepts that row and rejects 2.0.
    if (chosen != chosenVersions.cend()) {
        return *chosen == version;
    }
    const auto versions = row.data(InstalledProductsModel::VersionValuesRole).value<QList<Core::Version>>();
    // The list includes this row's own version, which is harmless since the comparison is strict.
    // With 1.0 and 2.0 installed, 1.0 is rejected because 2.0 is greater.
    return std::none_of(versions.cbegin(), versions.cend(),
                        [&](const Core::Version& other) { return other > version; });
}

bool InstalledProductsFilterModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    const ProductUIModel* left = ProductOf(sourceLeft);
    const ProductUIModel* right = ProductOf(sourceRight);
    // Rows without product data go last, so that the order stays a strict
    // weak order.
    if (!left || !right) {
        Core::Log::LogWarning("Cannot get product data for index {}", (!left ? sourceLeft : sourceRight).row());
        // True only if the right side alone lacks a product; two rows without one compare as
        // equal.
        return left != nullptr;
    }
    const bool leftMostRecent = IsMostRecent(left->GetIndex());
    const bool rightMostRecent = IsMostRecent(right->GetIndex());
    if (leftMostRecent != rightMostRecent) {
        return leftMostRecent;
    }
    return left->GetName() < right->GetName();
}

bool InstalledProductsFilterModel::SetVersion(int rowIndex, QString version)
{
    const QModelIndex row = index(rowIndex, 0);
    const ProductUIModel* product = row.isValid() ? ProductOf(row) : nullptr;
    if (!product) {
        return false;
    }
    // The version lists are read from the source row. Both are built from the same rows in the
    // same order, so a position in the texts addresses the matching value; differing sizes would
    // break that pairing.
    const QModelIndex source = mapToSource(row);
    const auto versions = source.data(InstalledProductsModel::VersionValuesRole).value<QList<Core::Version>>();
    const QStringList texts = source.data(InstalledProductsModel::VersionsRole).toStringList();
    if (versions.size() != texts.size()) {
        Core::Log::LogWarning(QString("Unable to set version %1 for product %2. Versions count mismatch.")
                                  .arg(version, product->GetName()));
        return false;
    }
    // With the texts 2.0 and 1.0, asking for 1.0 gives position 1 and stores the second version
    // value. If a text occurs twice, the last one counts.
    const qsizetype position = texts.lastIndexOf(version);
    if (position < 0) {
        Core::Log::LogWarning(QString("Unable to set version %1 for product %2. No installed instance has it.")
                                  .arg(version, product->GetName()));
        return false;
    }
    chosenVersions.insert(std::get<0>(product->GetIndex()), versions.at(position));
    // Swaps the visible row: the filter now rejects the instance shown before and accepts the
    // chosen one.
    invalidateFilter();
    return true;
}

} // namespace ZolvaInstaller::InstallClient::UI

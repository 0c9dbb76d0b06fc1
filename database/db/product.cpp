#include "database/db/product.h"

#include "core/log/log.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

namespace {
const QString productType = QStringLiteral("product");
} // namespace

Product::Product()
{
    Set(QStringLiteral("type"), productType);
}

Product::Product(const QMap<QString, QVariant>& row, const QString& prefix) : Product()
{
    Core::Log::LogDebug("Initializing Product instance. Record to get product info from:");
    InitFromDatabaseRow(row, prefix);
    Set(QStringLiteral("type"), productType);
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

/*
 * Holds the type column at "product", both on construction and after a row is read.
 */
#include "database/db/product.h"

#include "core/log/log.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

Product::Product()
{
    Set(QStringLiteral("type"), QStringLiteral("product"));
}

Product::Product(const QMap<QString, QVariant>& row, const QString& prefix) : Product()
{
    Core::Log::LogDebug("Initializing Product instance. Record to get product info from:");
    InitFromDatabaseRow(row, prefix);
    // Must follow the row read, which may have just copied in another type.
    CompleteFromRow();
}

void Product::CompleteFromRow()
{
    Set(QStringLiteral("type"), QStringLiteral("product"));
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

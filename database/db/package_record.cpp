/*
 * Gives a package record its empty columns, then overwrites those that a result row supplies.
 */
#include "database/db/package_record.h"

#include "core/log/log.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

PackageRecord::PackageRecord()
{
    // A column left out here would be ignored in the row, since reading fills existing columns.
    for (const char* column : {"version", "installer_id", "installer_cache_path", "download_cache_path"}) {
        Set(QString::fromLatin1(column), QString(""));
    }
}

PackageRecord::PackageRecord(const QMap<QString, QVariant>& row, const QString& prefix) : PackageRecord()
{
    Core::Log::LogDebug("Initializing package instance. Record to get package info from:");
    InitFromDatabaseRow(row, prefix);
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

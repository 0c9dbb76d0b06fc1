#pragma once

#include "database/db/record.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A row of table package: id, version, the installer that registered it and
// its two cache folders.
class PackageRecord : public Record {
public:
    PackageRecord();
    // Reads the columns from a result row under the prefix.
    PackageRecord(const QMap<QString, QVariant>& row, const QString& prefix);

    QString GetVersion() const { return Get<QString>(QStringLiteral("version")); }
    QString GetInstallerId() const { return Get<QString>(QStringLiteral("installer_id")); }
    QString GetInstallerCachePath() const { return Get<QString>(QStringLiteral("installer_cache_path")); }
    QString GetDownloadCachePath() const { return Get<QString>(QStringLiteral("download_cache_path")); }

    void SetVersion(const QString& version) { Set(QStringLiteral("version"), version); }
    void SetInstallerId(const QString& id) { Set(QStringLiteral("installer_id"), id); }
    void SetDownloadCachePath(const QString& path) { Set(QStringLiteral("download_cache_path"), path); }
    void SetInstallerCachePath(const QString& path) { Set(QStringLiteral("installer_cache_path"), path); }
};

} // namespace ZolvaInstaller::StowkeeperCommon::DB

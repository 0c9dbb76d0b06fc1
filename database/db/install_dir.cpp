#include "database/db/install_dir.h"

#include "core/log/log.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

InstallDir::InstallDir()
{
    Set(QStringLiteral("path"), QString(""));
}

InstallDir::InstallDir(const QMap<QString, QVariant>& row, const QString& prefix) : InstallDir()
{
    Core::Log::LogDebug("Initializing install dir instance. Record to get install dir info from:");
    InitFromDatabaseRow(row, prefix);
}

InstallDir::InstallDir(const QString& id, const QString& path, quint64 recordId)
{
    SetId(id);
    Set(QStringLiteral("path"), path);
    Set(QStringLiteral("record_id"), QVariant(recordId));
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

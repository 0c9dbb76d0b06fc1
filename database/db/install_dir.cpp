#include "database/db/install_dir.h"

#include "core/log/log.h"

#include <QDir>

namespace ZolvaInstaller::StowkeeperCommon::DB {

namespace {

QString StoredIdOf(const QString& path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

InstallDir::InstallDir()
{
    Set(QStringLiteral("path"), QString(""));
}

InstallDir::InstallDir(const QMap<QString, QVariant>& row, const QString& prefix) : InstallDir()
{
    Core::Log::LogDebug("Initializing install dir instance. Record to get install dir info from:");
    InitFromDatabaseRow(row, prefix);
    CompleteFromRow();
}

void InstallDir::CompleteFromRow()
{
    // A folder recorded under its own path has no id of its own.
    const QString path = GetPath();
    const QString id = GetId();
    // Cleaning keeps a path absolute or relative, so an id that differs
    // from the path in that cannot be its cleaned form.
    if (path.isEmpty() || id.isEmpty() || id.startsWith('/') != path.startsWith('/')) {
        return;
    }
    if (id == StoredIdOf(path)) {
        SetId(QString(""));
    }
}

InstallDir::InstallDir(const QString& id, const QString& path, quint64 recordId)
{
    SetId(id);
    Set(QStringLiteral("path"), path);
    Set(QStringLiteral("record_id"), QVariant(recordId));
}

QString InstallDir::GetStoredId() const
{
    const QString id = GetId();
    return id.isEmpty() ? StoredIdOf(GetPath()) : id;
}

InstallDir InstallDir::ToStored() const
{
    InstallDir stored = *this;
    stored.SetId(GetStoredId());
    return stored;
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

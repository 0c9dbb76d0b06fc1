/*
 * Sets up a component's columns first and then fills them from a row, because reading a row
 * overwrites just the columns a record already has.
 */
#include "database/db/component.h"

#include "core/log/log.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

Component::Component()
{
    Set(QStringLiteral("version"), QString(""));
    Set(QStringLiteral("language"), QString(""));
    Set(QStringLiteral("type"), QString(""));
}

Component::Component(const QMap<QString, QVariant>& row, const QString& prefix) : Component()
{
    Core::Log::LogDebug("Initializing component instance. Record to get component info from:");
    InitFromDatabaseRow(row, prefix);
}

} // namespace ZolvaInstaller::StowkeeperCommon::DB

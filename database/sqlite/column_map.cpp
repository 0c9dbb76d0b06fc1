/*
 * Logs a record column by column in key order, names padded to 16 characters, and formats nothing
 * when debug lines are not logged.
 */
#include "database/sqlite/column_map.h"

#include "core/log/log.h"
#include "core/log/log_filter.h"

namespace ZolvaInstaller::Core::Database {

void DumpRecord(const ColumnMap& record)
{
    if (!IsLogged(Log::debug)) {
        return;
    }
    Log::LogDebug("Dump of the record:");
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        Log::LogDebug(QString("%1 %2").arg(it.key().leftJustified(16), it.value().toString()));
    }
}

} // namespace ZolvaInstaller::Core::Database

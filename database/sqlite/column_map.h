#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace ZolvaInstaller::Core::Database {

// One row as it travels between the SQLite wrapper, the records and the
// queries: column name -> value, ordered by column name.
using ColumnMap = QMap<QString, QVariant>;

// Writes the map to the log, one debug line per column.
void DumpRecord(const ColumnMap& record);

} // namespace ZolvaInstaller::Core::Database

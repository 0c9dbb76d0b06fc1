#include "database/sqlite/sqlite_exception.h"

#include <sqlite3.h>

namespace ZolvaInstaller::Core::Database {

SqliteException::SqliteException(const QString& reason, sqlite3* connection)
    : ExceptionOf(reason), resultCode(sqlite3_errcode(connection)),
      extendedErrorCode(sqlite3_extended_errcode(connection))
{
    if (const char* message = sqlite3_errmsg(connection)) {
        sqliteErrorMessage = QString::fromUtf8(message);
    }
}

} // namespace ZolvaInstaller::Core::Database

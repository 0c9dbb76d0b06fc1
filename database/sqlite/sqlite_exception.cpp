#include "database/sqlite/sqlite_exception.h"

#include <sqlite3.h>

namespace ZolvaInstaller::Core::Database {

namespace {

QString SqliteMessageOf(sqlite3* connection)
{
    const char* message = sqlite3_errmsg(connection);
    return message ? QString::fromUtf8(message) : QString();
}

// The wrapper's reason with what SQLite said ("database is locked",
// "database or disk is full", "database disk image is malformed"), so that
// whoever shows the reason also tells why. SQLite's text for a call that did
// not fail ("not an error") adds nothing.
QString WithSqliteMessage(const QString& reason, sqlite3* connection)
{
    const int code = sqlite3_errcode(connection);
    const QString message = SqliteMessageOf(connection);
    if (code == SQLITE_OK || message.isEmpty()) {
        return reason;
    }
    return QString("%1 SQLite: %2 (error code %3).").arg(reason, message).arg(sqlite3_extended_errcode(connection));
}

} // namespace

SqliteException::SqliteException(const QString& reason, sqlite3* connection)
    : ExceptionOf(WithSqliteMessage(reason, connection)), resultCode(sqlite3_errcode(connection)),
      extendedErrorCode(sqlite3_extended_errcode(connection)), sqliteErrorMessage(SqliteMessageOf(connection))
{
}

} // namespace ZolvaInstaller::Core::Database

#pragma once

#include "core/core_exception.h"

struct sqlite3;

namespace ZolvaInstaller::Core::Database {

// A failure reported by SQLite: the reason the wrapper gives plus SQLite's
// own result code, extended code and message, read from the connection at
// construction. The reason ends with SQLite's message and extended code on
// a line of their own ("SQLite: database is locked (error code 5).") when
// the connection reports a failure. Build it right after the failing call, before anything else
// can change the connection's error state.
class SqliteException : public ExceptionOf<SqliteException, CoreException> {
public:
    // A null connection reads as SQLITE_NOMEM (7), "out of memory".
    SqliteException(const QString& reason, sqlite3* connection);

    int GetResultCode() const { return resultCode; }
    int GetExtendedErrorCode() const { return extendedErrorCode; }
    QString GetSqliteErrorMessage() const { return sqliteErrorMessage; }

private:
    int resultCode = 0;
    int extendedErrorCode = 0;
    QString sqliteErrorMessage;
};

} // namespace ZolvaInstaller::Core::Database

#include "database/sqlite/sqlite_exception.h"

#include "core/io/write_refusal.h"

#include <sqlite3.h>

#include <cerrno>

namespace ZolvaInstaller::Core::Database {

namespace {

QString SqliteMessageOf(sqlite3* connection)
{
    const char* message = sqlite3_errmsg(connection);
    return message ? QString::fromUtf8(message) : QString();
}

// What a lock held elsewhere or a full volume means for the database file,
// which the user can act on (empty for other results, or a database without
// a file).
QString WhatItMeans(int code, sqlite3* connection)
{
    const char* name = connection ? sqlite3_db_filename(connection, "main") : nullptr;
    const QString file = name ? QString::fromUtf8(name) : QString();
    if (file.isEmpty()) {
        return QString();
    }
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QString(" Another program holds the database '%1' locked. Try again once that program has ended.")
            .arg(file);
    case SQLITE_FULL:
        return QString(" The database '%1' cannot grow: %2.").arg(file, IO::WriteRefusal(ENOSPC, file));
    default:
        return QString();
    }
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
    return QString("%1 SQLite: %2 (error code %3).%4")
        .arg(reason, message)
        .arg(sqlite3_extended_errcode(connection))
        .arg(WhatItMeans(code, connection));
}

} // namespace

SqliteException::SqliteException(const QString& reason, sqlite3* connection)
    : ExceptionOf(WithSqliteMessage(reason, connection)), resultCode(sqlite3_errcode(connection)),
      extendedErrorCode(sqlite3_extended_errcode(connection)), sqliteErrorMessage(SqliteMessageOf(connection))
{
}

} // namespace ZolvaInstaller::Core::Database

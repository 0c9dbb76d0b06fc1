#include "database/sqlite/sqlite_database.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"

#include <sqlite3.h>

namespace ZolvaInstaller::Core::Database {

namespace {

QString ModeWord(OpenMode mode)
{
    return mode == OpenMode::Read ? QStringLiteral("readonly") : QStringLiteral("readwrite");
}

int OpenFlags(OpenMode mode)
{
    return mode == OpenMode::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

} // namespace

SqliteDatabase::SqliteDatabase(const QString& name, OpenMode mode) : name(name), mode(mode) {}

SqliteDatabase::~SqliteDatabase()
{
    if (connection) {
        CloseConnection();
    }
}

QString SqliteDatabase::OpenFailureReason()
{
    return QStringLiteral("Failed to open installer database.\nCheck free disk space and permissions on installer "
                          "cache directory. If problem persists, contact support.");
}

void SqliteDatabase::Open()
{
    Log::LogInfo(QString("<SqliteDatabase>: Open database %1 with mode %2.").arg(name, ModeWord(mode)));
    if (isConnectionOpen()) {
        Log::LogWarning(QString("Connection to %1 is already opened.").arg(name));
        return;
    }
    connection = nullptr;
    const QByteArray path = IO::GetLongPath(name).toUtf8();
    const int result = sqlite3_open_v2(path.constData(), &connection, OpenFlags(mode), nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(connection, busyTimeout);
        Log::LogInfo(QString("<SqliteDatabase>: Opened a %1 connection to \"%2\"").arg(ModeWord(mode), name));
        return;
    }
    // SQLite hands back a handle even for a failed open (unless memory ran
    // out); it carries the codes of the failure and is released once the
    // exception has read them.
    SqliteException failure(OpenFailureReason(), connection);
    CloseConnection();
    Log::LogError(QString("Failed to open connection to database, error code: %1").arg(result));
    sqlite3_close_v2(connection);
    connection = nullptr;
    throw failure;
}

int SqliteDatabase::CloseConnection()
{
    Log::LogInfo("<SqliteDatabase>: Closing connection to database.");
    if (!isConnectionOpen()) {
        Log::LogWarning("<SqliteDatabase>: Idle attempt to close a not established connection");
        return 1;
    }
    const int result = sqlite3_close_v2(connection);
    if (result != SQLITE_OK) {
        Log::LogError(QString("<SqliteDatabase>: Cannot close connection to \"%1\": %2 (error code %3)")
                          .arg(name, QString::fromUtf8(sqlite3_errmsg(connection)))
                          .arg(result));
        return 1;
    }
    Log::LogInfo(QString("<SqliteDatabase>: Closed connection to \"%1\"").arg(name));
    connection = nullptr;
    return 0;
}

bool SqliteDatabase::isConnectionOpen() const
{
    if (!connection) {
        return false;
    }
    const int readonly = sqlite3_db_readonly(connection, "main");
    return readonly == 0 || readonly == 1;
}

void SqliteDatabase::BeginTransaction()
{
    Log::LogDebug("Start transaction.");
    SqliteStatement(connection).Execute("BEGIN TRANSACTION;");
    transaction = true;
}

void SqliteDatabase::Commit()
{
    Log::LogDebug("Committing transaction.");
    EndTransaction("COMMIT");
}

void SqliteDatabase::Rollback()
{
    Log::LogDebug("Rolling back transaction.");
    EndTransaction("ROLLBACK");
}

void SqliteDatabase::EndTransaction(const QString& word)
{
    if (!transaction) {
        Log::LogError(QString("Try to %1 without started transaction.").arg(word));
        return;
    }
    SqliteStatement(connection).Execute(word + ";");
    transaction = false;
}

SqliteStatement SqliteDatabase::CreateStatement()
{
    return SqliteStatement(connection);
}

void SqliteDatabase::SetBusyTimeout(int milliseconds)
{
    busyTimeout = milliseconds;
    if (isConnectionOpen()) {
        sqlite3_busy_timeout(connection, busyTimeout);
    }
}

} // namespace ZolvaInstaller::Core::Database

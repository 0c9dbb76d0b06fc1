/*
 * Opens and closes one SQLite connection, runs its transactions and decides how long its
 * statements wait for a lock. Open registers WaitForLock together with this object, and SQLite
 * calls it back while a statement is blocked. Two process-wide flags are shared by the
 * connections: one ends waits, the other remembers that a wait was ended that way. Commit and
 * Rollback act only after BeginTransaction has succeeded.
 */
#include "database/sqlite/sqlite_database.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/log/log.h"
#include "database/sqlite/sqlite_exception.h"
#include "database/sqlite/sqlite_statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>

namespace ZolvaInstaller::Core::Database {

namespace {

std::atomic<bool> busyWaitsAbandoned{false};
std::atomic<bool> busyWaitCutShort{false};

QString ModeWord(OpenMode mode)
{
    return mode == OpenMode::Read ? QStringLiteral("readonly") : QStringLiteral("readwrite");
}

int OpenFlags(OpenMode mode)
{
    // The | operators bind first, so SQLITE_OPEN_CREATE belongs to the read-write case alone.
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
        // SQLite keeps this raw pointer and passes it back to WaitForLock, so the object must stay
        // at its address while the connection is open.
        sqlite3_busy_handler(connection, &SqliteDatabase::WaitForLock, this);
        Log::LogInfo(QString("<SqliteDatabase>: Opened a %1 connection to \"%2\"").arg(ModeWord(mode), name));
        return;
    }
    // SQLite hands back a handle even for a failed open (unless memory ran
    // out); it carries the codes of the failure and is released once the
    // exception has read them.
    SqliteException failure(OpenFailureReason(), connection);
    CloseConnection();
    Log::LogError(QString("Failed to open connection to database, error code: %1").arg(result));
    // CloseConnection returns early when no main database is attached, which would leave the
    // failed handle allocated. If it did close the handle, connection is null and this does
    // nothing.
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
    // This also succeeds while statements are unfinalized; SQLite then frees the connection with
    // the last of them.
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
    // SQLite answers 1 for read-only, 0 for writable and -1 when the handle has no database of
    // that name.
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
    // Cleared only once the SQL has run: if Execute throws, the transaction still counts as begun
    // and can be ended again.
    transaction = false;
}

SqliteStatement SqliteDatabase::CreateStatement()
{
    return SqliteStatement(connection);
}

void SqliteDatabase::SetBusyTimeout(int milliseconds)
{
    // Read by the busy handler of the open connection.
    busyTimeout = milliseconds;
}

void SqliteDatabase::AbandonBusyWaits()
{
    if (!busyWaitsAbandoned.exchange(true)) {
        Log::LogInfo("<SqliteDatabase>: waits for a database another program holds locked are abandoned, and every "
                     "later one.");
    }
}

void SqliteDatabase::AllowBusyWaits()
{
    busyWaitsAbandoned.store(false);
    busyWaitCutShort.store(false);
}

bool SqliteDatabase::AWaitWasAbandoned()
{
    return busyWaitCutShort.load();
}

// SQLite passes the number of earlier calls for the same lock; returning 1 makes it try again, 0
// makes it give up with SQLITE_BUSY.
int SqliteDatabase::WaitForLock(void* database, int attempts)
{
    // The steps of SQLite's own busy timeout: short pauses first, for a
    // lock that is let go of soon, then a tenth of a second each.
    static constexpr int pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int steps = int(std::size(pauses));
    const int timeout = static_cast<const SqliteDatabase*>(database)->busyTimeout;
    const int pause = attempts < steps ? pauses[attempts] : pauses[steps - 1];
    // The time is derived from the count, not measured: attempt 3 has waited 1 + 2 + 5 = 8 ms,
    // attempt 14 has waited 328 + 2 * 100 = 528 ms.
    const int waited = attempts < steps ? std::accumulate(pauses, pauses + attempts, 0)
                                        : std::accumulate(pauses, pauses + steps, 0) +
                                              pauses[steps - 1] * (attempts - steps);
    const int left = timeout - waited;
    if (left <= 0) {
        return 0;
    }
    // Tested after the timeout, so a wait that had already used up its time is not recorded as cut
    // short.
    if (busyWaitsAbandoned.load()) {
        busyWaitCutShort.store(true);
        return 0;
    }
    // The abandonment is looked at at least every 25 ms.
    for (int slept = 0, step = 0; slept < std::min(pause, left); slept += step) {
        // The last pause shrinks to fit: with a timeout of 5000 ms, attempt 58 has waited 4928, so
        // 72 remain and are slept as 25, 25 and 22.
        step = std::min({25, pause - slept, left - slept});
        sqlite3_sleep(step);
        if (busyWaitsAbandoned.load()) {
            busyWaitCutShort.store(true);
            return 0;
        }
    }
    return 1;
}

} // namespace ZolvaInstaller::Core::Database

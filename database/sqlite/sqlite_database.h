#pragma once

#include "database/sqlite/sqlite_enums.h"

#include <QString>

struct sqlite3;

namespace ZolvaInstaller::Core::Database {

class SqliteStatement;

// One connection to a SQLite file. The object owns the connection and closes
// it when destroyed; it is neither copied nor moved.
class SqliteDatabase {
public:
    // How long a statement that meets another connection's lock on the file
    // waits for it before it fails with SQLITE_BUSY.
    static constexpr int defaultBusyTimeout = 5000; // milliseconds

    // Stores the file name and mode; opens nothing.
    SqliteDatabase(const QString& name, OpenMode mode);
    ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the connection; throws SqliteException (with SQLite's code and
    // message of the failed open) when the file cannot be opened. An open
    // connection stays as it is.
    void Open();
    // 0 when the connection was closed; 1 when there was nothing to close or
    // closing failed. Never throws.
    int CloseConnection();
    // Whether the connection is open with its main database attached.
    bool isConnectionOpen() const;

    // Transaction SQL on this connection. Commit and Rollback without a
    // begun transaction log an error and do nothing.
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool IsInTransaction() const { return transaction; }

    // A statement on this connection; throws ArgumentException when the
    // connection is not open.
    SqliteStatement CreateStatement();

    // The busy timeout of this connection (set now when open, else at Open).
    void SetBusyTimeout(int milliseconds);
    int GetBusyTimeout() const { return busyTimeout; }

    // Ends every wait for another connection's lock in this process, at
    // once, and every later one before it begins: their statements fail
    // with SQLITE_BUSY (a run that is cancelled before it changed anything
    // does not wait out the busy timeout). Safe from any thread.
    static void AbandonBusyWaits();
    // Waits go on again as before (a process that goes on after the cancel).
    static void AllowBusyWaits();
    // Whether a wait was cut short by the abandonment since waits were last
    // allowed: what failed then may have failed for want of the lock.
    static bool AWaitWasAbandoned();

    QString GetName() const { return name; }
    OpenMode GetMode() const { return mode; }

    // The reason of a failed open, worded for the user.
    static QString OpenFailureReason();

private:
    // COMMIT or ROLLBACK of the begun transaction.
    void EndTransaction(const QString& word);
    // SQLite's busy handler: waits a little longer for the lock, within the
    // busy timeout and unless the waits are abandoned.
    static int WaitForLock(void* database, int attempts);

    sqlite3* connection = nullptr;
    QString name;
    OpenMode mode;
    bool transaction = false;
    int busyTimeout = defaultBusyTimeout;
};

} // namespace ZolvaInstaller::Core::Database

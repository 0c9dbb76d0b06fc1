/*
 * Ties a database transaction to an object's lifetime through one state value, which is 1 only
 * between a successful begin and a successful commit or the destructor. Commit and the destructor
 * both act only in that state, so a second Commit just logs a warning.
 */
#include "database/sqlite/sqlite_transaction.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "database/sqlite/sqlite_database.h"
#include "database/sqlite/sqlite_exception.h"

namespace ZolvaInstaller::Core::Database {

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database(database)
{
    database.BeginTransaction();
    // Set only after the begin has returned; if that throws, construction fails and no destructor
    // runs, so nothing is rolled back.
    state = 1;
    Log::LogDebug("SqliteTransaction: transaction started.");
}

void SqliteTransaction::Commit()
{
    Log::LogDebug("SqliteTransaction: committing the transaction.");
    if (state != 1) {
        Log::LogWarning("SqliteTransaction: skip commiting transaction - transaction not started.");
        return;
    }
    database.Commit();
    // Reached only when the commit did not throw, which leaves a failed one to the destructor.
    state = 0;
    Log::LogDebug("SqliteTransaction: committed.");
}

SqliteTransaction::~SqliteTransaction()
{
    if (state != 1) {
        return;
    }
    state = 0;
    Log::LogWarning("~SqliteTransaction: Rolling transaction back.");
    // An exception leaving a destructor would end the program, so each kind is caught and logged.
    try {
        database.Rollback();
    } catch (const SqliteException& e) {
        Log::LogWarning(QString("~SqliteTransaction: Failed to rollback transaction. Reason: %1 Result code: %2. "
                                "Extended error code: %3. SQLite error message: %4.")
                            .arg(e.GetReason())
                            .arg(e.GetResultCode())
                            .arg(e.GetExtendedErrorCode())
                            .arg(e.GetSqliteErrorMessage()));
    } catch (const ArgumentException& e) {
        Log::LogWarning(QString("~SqliteTransaction: Failed to rollback transaction. Reason: %1.").arg(e.GetReason()));
    } catch (...) {
        Log::LogWarning("~SqliteTransaction: Caught unknown exception.");
    }
}

} // namespace ZolvaInstaller::Core::Database

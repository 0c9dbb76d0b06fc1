/*
 * Turns a caught exception into report lines by looking at its dynamic type. A sequence failure is
 * first unwrapped to the failure of its step, and the test for a busy database then looks at that
 * inner cause. Lines that do not apply are left out, so the list may be empty.
 */
#include "stowkeeper/failure_report.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/sequence/sequence_failed_exception.h"
#include "database/sqlite/sqlite_exception.h"

namespace ZolvaInstaller::Stowkeeper {

namespace {

// SQLite's primary result codes for a database that another connection holds.
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;

bool IsBusyDatabase(const Core::CoreException& failure)
{
    const auto* sqlite = dynamic_cast<const Core::Database::SqliteException*>(&failure);
    return sqlite && (sqlite->GetResultCode() == sqliteBusy || sqlite->GetResultCode() == sqliteLocked);
}

} // namespace

QStringList FailureDetails(const Core::CoreException& failure)
{
    QStringList lines;
    const Core::CoreException* cause = &failure;
    if (const auto* sequence = dynamic_cast<const Core::Sequence::SequenceFailedException*>(&failure)) {
        // The sequence exception is only a wrapper and would not pass the SqliteException cast in
        // IsBusyDatabase. The pointer refers into `failure`, so it is valid just as long as that
        // object.
        cause = &sequence->GetStepFailure();
        lines << QString("Step %1 failed: %2").arg(sequence->GetStepName(), cause->GetReason());
        for (const Core::Sequence::SequenceFailedException::RollbackFailure& rollback :
             sequence->GetRollbackFailures()) {
            lines << QString("Rolling back step %1 failed: %2").arg(rollback.stepName, rollback.reason);
        }
    }
    if (IsBusyDatabase(*cause)) {
        lines << QStringLiteral(
            "The cache database is in use by another run (another installer or back end); try again when it has "
            "ended.");
    }
    const QString logFile = Core::Log::GetLogFilePath(false);
    if (!logFile.isEmpty()) {
        lines << QString("The log file is '%1'.").arg(logFile);
    }
    return lines;
}

} // namespace ZolvaInstaller::Stowkeeper

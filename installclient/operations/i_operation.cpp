/*
 * Gives operations their shared frame: identity, a start that happens once, default answers for
 * undoing and cancelling, and the launch of the back end. Execute calls the subclass's Run, which
 * may use LaunchBackend to pass on the run's signals and turn a refused start into a failed
 * operation.
 */
#include "installclient/operations/i_operation.h"

#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/log/log.h"
#include "installclient/operations/backend_run.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;

namespace {

QString FolderOfMainLog()
{
    const QString logFile = Log::GetLogFilePath(false);
    return logFile.isEmpty() ? QString() : QFileInfo(logFile).absolutePath();
}

} // namespace

// The log folder is fixed when the operation is built; the object id equals the id until
// SetObjectId changes it.
IOperation::IOperation(const QString& id) : id(id), objectId(id), logFolder(FolderOfMainLog()) {}

IOperation::~IOperation() = default;

void IOperation::Execute()
{
    if (executed) {
        Log::LogWarning("Operation is already executed.");
        return;
    }
    // Set before Run, which may finish within the call: a slot of Finished that calls Execute
    // again is then turned away.
    executed = true;
    Run();
}

void IOperation::Rollback()
{
    emit Finished(OperationCompletionStatus::Success);
}

void IOperation::Cancel() {}

QString IOperation::GetId() const
{
    return id;
}

QString IOperation::GetObjectId() const
{
    return objectId;
}

void IOperation::SetObjectId(const QString& value)
{
    objectId = value;
}

QString IOperation::GetFailDescription() const
{
    return QString();
}

void IOperation::SetStowkeeperLocation(const QString& location)
{
    // Made absolute now, so a later change of the current folder does not alter which program is
    // meant.
    stowkeeperLocation = QFileInfo(location).absoluteFilePath();
}

void IOperation::LaunchBackend(BackendRun& run, const QString& tag, const QString& launchId,
                               Core::CommandLine::StowkeeperCommandLineBuilder builder,
                               const std::optional<QProcessEnvironment>& environment)
{
    builder.SetLogDir(logFolder);
    // Unique connections keep a second launch with the same run from delivering each signal twice.
    connect(&run, &BackendRun::WaitsOnStoppedProgram, this, &IOperation::WaitsOnStoppedProgram,
            Qt::UniqueConnection);
    connect(&run, &BackendRun::NoLongerWaitsOnStoppedProgram, this, &IOperation::NoLongerWaitsOnStoppedProgram,
            Qt::UniqueConnection);
    connect(&run, &BackendRun::EndedBySignal, this, &IOperation::BackEndEndedBySignal, Qt::UniqueConnection);
    const BackendLaunch launch{tag, launchId, stowkeeperLocation, stowkeeperCheckSums, builder.GetArguments(false),
                               environment};
    // Only a refusal is finished here, since no Ended follows it; after a real start the end
    // arrives through Ended.
    if (run.Start(launch) == BackendRun::StartOutcome::Refused) {
        emit Finished(OperationCompletionStatus::Fail);
    }
}

} // namespace ZolvaInstaller::InstallClient::Operations

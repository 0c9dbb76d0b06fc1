#include "installclient/operations/session_operations.h"

#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/log/log.h"
#include "core/utils/single_instance.h"
#include "database/session.h"
#include "installclient/operations/ended_run_debris.h"

#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient::Operations {

using Core::Log;
using StowkeeperCommon::Session;

PrepareOperation::PrepareOperation(const QString& id, const QString& description)
    : IOperation(id), description(description)
{
}

QString PrepareOperation::GetId() const
{
    return QString("prepare.operation.%1").arg(GetSessionId());
}

std::unique_ptr<InstallProgressBase> PrepareOperation::GetProgressInfo() const
{
    return std::make_unique<InstallProgressBase>(description);
}

QString PrepareOperation::SessionManifestPath(const QString& sessionId)
{
    // The same place the back end opens the session in.
    return Session::ManifestPath(sessionId, Session::StableFolder());
}

void PrepareOperation::Run()
{
    Log::LogInfo(QString("<PrepareOperation> PrepareOperation '%1' launched").arg(GetSessionId()));
    const QString path = SessionManifestPath(GetSessionId());
    // Holding the installer's lock, this run is the user's only one: the
    // session files of runs that ended (killed, or whose completion failed)
    // are debris.
    if (Core::Utils::ApplicationInstance::InstallerInstance().EnsureSingle()) {
        RemoveStaleSessionFiles(QFileInfo(path).absolutePath());
    }
    const QFileInfo file(path);
    // A link at that name is itself removed, never what it leads to.
    if (!file.exists() && !file.isSymLink()) {
        Log::LogInfo(QString("<PrepareOperation> Session manifest file '%1' doesn't exists").arg(path));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    if (QFile::remove(path)) {
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    emit Finished(OperationCompletionStatus::Fail);
    Log::LogInfo(QString("<PrepareOperation> Session manifest file '%1' was not deleted").arg(path));
}

CompleteOperation::CompleteOperation(const QString& id, const QString& description, bool ignoreFailures,
                                     bool runOnExecute)
    : IOperation(id), description(description), ignoreFailures(ignoreFailures), runOnExecute(runOnExecute)
{
    connect(&run, &BackendRun::Ended, this, &CompleteOperation::ProcessFinished);
}

std::unique_ptr<InstallProgressBase> CompleteOperation::GetProgressInfo() const
{
    // The progress is asked for when the operation starts forwards; one that
    // only completes its session on a rollback does nothing then, and its
    // text (a removal's, in an installation) would mislead.
    return std::make_unique<InstallProgressBase>(runOnExecute ? description : QString());
}

void CompleteOperation::Run()
{
    if (runOnExecute) {
        ExecuteOperation();
    } else {
        emit Finished(OperationCompletionStatus::Success);
    }
}

void CompleteOperation::Rollback()
{
    if (runOnExecute) {
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    // A rolled-back run whose back end recorded nothing for the session
    // (it failed before, or wrote no deferred work) leaves nothing to
    // complete: starting the back end would only fail for want of a session.
    const QFileInfo session(PrepareOperation::SessionManifestPath(GetSessionId()));
    if (!session.isFile() || session.isSymLink()) {
        Log::LogInfo(QString("<CompleteOperation> No session file '%1': nothing to complete on rollback.")
                         .arg(session.filePath()));
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    ExecuteOperation();
}

void CompleteOperation::ExecuteOperation()
{
    Log::LogInfo(QString("Complete installation of '%1'.").arg(GetId()));
    Core::CommandLine::StowkeeperCommandLineBuilder builder;
    builder.SetAction("complete-session");
    if (!GetSessionId().isEmpty()) {
        builder.SetSession(GetSessionId());
    }
    LaunchBackend(run, "CompleteOperation", Session::GenerateSessionObjectId(GetSessionId()), builder);
}

void CompleteOperation::ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    Log::LogInfo(QString("Complete session process finished with status %1 and exit code %2.")
                     .arg(int(exitStatus))
                     .arg(exitCode));
    if (BackendRunSucceeded(exitCode, exitStatus)) {
        // The session's work is done: its file would only pile up in the
        // user's data folder. A session that did not complete keeps it.
        const QString path = PrepareOperation::SessionManifestPath(GetSessionId());
        if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() && !QFile::remove(path)) {
            Log::LogWarning(QString("<CompleteOperation> The completed session's file '%1' was not deleted").arg(path));
        }
        emit Finished(OperationCompletionStatus::Success);
        return;
    }
    QString text = ignoreFailures
                       ? QString("Product configuration is not finished successfully. Integration in IDE(s) might be "
                                 "in incomplete state or custom post-install/remove actions might fail.")
                       : QString("Failed to install the product. An error occurred during IDE integration or "
                                 "post-install/remove actions execution.");
    const QString output = run.GetOutput();
    if (!output.isEmpty()) {
        text += "\nDetails: " + output;
    }
    if (ignoreFailures) {
        Log::Instance().Message(Log::warning, true, text);
        Log::Instance().Message(Log::warning, false, text);
        emit Finished(OperationCompletionStatus::SuccessWithFail);
    } else {
        Log::LogUserInterfaceError(text);
        emit Finished(OperationCompletionStatus::Fail);
    }
}

} // namespace ZolvaInstaller::InstallClient::Operations

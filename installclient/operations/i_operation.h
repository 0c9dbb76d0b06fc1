#pragma once

#include "datamodel/payload/check_sum.h"
#include "installclient/installerstate/install_progress.h"
#include "installclient/operations/operation_completion_status.h"

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <memory>
#include <optional>

namespace ZolvaInstaller::Core::CommandLine {
class StowkeeperCommandLineBuilder;
}

namespace ZolvaInstaller::InstallClient::Operations {

class BackendRun;

// One step of an installation sequence. Execute starts the work and may
// return before it has ended; the end is reported once by Finished, possibly
// already inside Execute. An operation lives on the thread of the sequence
// executor, which runs an event loop; every call comes from that thread.
class IOperation : public QObject {
    Q_OBJECT

public:
    // The log folder is the folder of the main log open now.
    explicit IOperation(const QString& id);
    ~IOperation() override;

    // Runs the operation's work once: a second call, until
    // SetExecutionStatus(false), only logs a warning.
    virtual void Execute();
    // Undoes the work; by default nothing to undo: Finished(Success) at once.
    virtual void Rollback();
    // Whether Rollback puts something back or cleans something up; false
    // for one that only reports (a removal, for one, stays done).
    virtual bool UndoesOnRollback() const { return false; }
    // Whether the operation only prepares the run (records its state,
    // protects its folders) and installs nothing: undoing it alone undoes no
    // installation.
    virtual bool OnlyPreparesTheRun() const { return false; }
    // Whether the operation only downloads (a download-only run's steps):
    // what it fetched stays, and it installs nothing.
    virtual bool OnlyDownloads() const { return false; }
    // Whether the operation only closes the run (the back end's session
    // clean-up): a run whose work is all done is not stopped before it.
    virtual bool OnlyClosesTheRun() const { return false; }
    virtual void Cancel();
    virtual QString GetId() const;
    // What the operation works on (by default its id); used in log texts.
    virtual QString GetObjectId() const;
    virtual void SetObjectId(const QString& objectId);
    virtual QString GetFailDescription() const;
    // A new progress record for the user interface, owned by the caller.
    virtual std::unique_ptr<InstallProgressBase> GetProgressInfo() const = 0;
    virtual QString GetDescription() const = 0;

    bool CanExecute() const { return canExecute; }
    void SetCanExecute(bool value) { canExecute = value; }
    bool SkipRollback() const { return skipRollback; }
    void SetSkipRollback(bool value) { skipRollback = value; }
    // No operation disables the rollback of the run.
    bool DisableRollback() const { return false; }
    bool IsExecuted() const { return executed; }
    void SetExecutionStatus(bool value) { executed = value; }
    QString GetSessionId() const { return sessionId; }
    void SetSessionId(const QString& id) { sessionId = id; }
    QString GetStowkeeperLocation() const { return stowkeeperLocation; }
    // Stored as an absolute path (a relative one is taken from the current folder).
    void SetStowkeeperLocation(const QString& location);
    QList<DataModel::CheckSum> GetStowkeeperCheckSums() const { return stowkeeperCheckSums; }
    void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>& checksums) { stowkeeperCheckSums = checksums; }
    QString GetLogFolder() const { return logFolder; }

signals:
    void Finished(ZolvaInstaller::InstallClient::Operations::OperationCompletionStatus status);
    void ConnectionError();
    // The operation's back end, or a program it runs, has been stopped (by
    // SIGSTOP) for a while: the run waits until it is continued. Once per
    // stop.
    void WaitsOnStoppedProgram(const QString& program, qint64 pid);
    // The stop told for `pid` is over (it was continued or has ended).
    void NoLongerWaitsOnStoppedProgram(qint64 pid);
    // The operation's back end was ended by a signal from outside the run
    // before it finished (see BackendRun::EndedBySignal).
    void BackEndEndedBySignal(qint64 pid, int signalNumber);

protected:
    // The operation's own work, called by Execute.
    virtual void Run() = 0;

    // Starts the back end for this operation with the builder's arguments
    // and "--log-dir" with the log folder, in `run`, whose Ended the
    // operation has connected to its completion slot. `tag` is the
    // operation's class name, `launchId` the id the launch line names. When
    // nothing could be started, Finished(Fail) is emitted before this
    // returns; when a child was started before, nothing happens.
    void LaunchBackend(BackendRun& run, const QString& tag, const QString& launchId,
                       Core::CommandLine::StowkeeperCommandLineBuilder builder,
                       const std::optional<QProcessEnvironment>& environment = std::nullopt);

private:
    const QString id;
    QString objectId;
    bool canExecute = false;
    bool executed = false;
    bool skipRollback = false;
    QString sessionId;
    QString stowkeeperLocation;
    QList<DataModel::CheckSum> stowkeeperCheckSums;
    QString logFolder;
};

} // namespace ZolvaInstaller::InstallClient::Operations

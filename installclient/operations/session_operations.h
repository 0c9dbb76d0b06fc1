#pragma once

#include "installclient/operations/backend_run.h"
#include "installclient/operations/i_operation.h"

#include <QProcess>
#include <QString>

namespace ZolvaInstaller::InstallClient::Operations {

// Runs before the first back-end run of a session: deletes the session file
// a former run with the same session id left behind, so the session starts
// empty. Starts no process; finishes inside Run.
class PrepareOperation : public IOperation {
    Q_OBJECT

public:
    PrepareOperation(const QString& id, const QString& description);

    // "prepare.operation.<session id>", from the current session id.
    QString GetId() const override;
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override { return description; }

    // Where the back end keeps the file of the session with `sessionId`.
    static QString SessionManifestPath(const QString& sessionId);

protected:
    void Run() override;

private:
    const QString description;
};

// Starts the back end once with "complete-session" for its session: in Run
// when `runOnExecute` is set, else only when rolled back.
class CompleteOperation : public IOperation {
    Q_OBJECT

public:
    CompleteOperation(const QString& id, const QString& description, bool ignoreFailures, bool runOnExecute);

    void Rollback() override;
    bool UndoesOnRollback() const override { return !runOnExecute; }
    bool OnlyClosesTheRun() const override { return runOnExecute; }
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override { return description; }

public slots:
    void ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

protected:
    void Run() override;

private:
    void ExecuteOperation();

    const QString description;
    const bool ignoreFailures;
    const bool runOnExecute;
    BackendRun run{this};
};

} // namespace ZolvaInstaller::InstallClient::Operations

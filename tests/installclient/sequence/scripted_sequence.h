#pragma once

// Operations and a package collector whose ends the test scripts, for
// driving the sequence executor without a back end: an operation ends at
// once (inside Execute or Rollback), later (queued to the event loop) or
// only when the test says so; the collector reports what the test tells it.
#include "installclient/operations/i_operation.h"
#include "installclient/sequence/i_unified_package_collector.h"
#include "installclient/sequence/operations_sequence.h"

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>

namespace ZolvaInstaller::Testing {

enum class End {
    AtOnce, // Finished inside the call
    Later,  // Finished from the event loop
    Held,   // Finished when the test calls End()
};

struct Outcome {
    End end = End::AtOnce;
    InstallClient::Operations::OperationCompletionStatus status =
        InstallClient::Operations::OperationCompletionStatus::Success;
};

// Writes "execute <id>", "rollback <id>" and "cancel <id>" to a journal
// shared by the operations of a sequence.
class ScriptedOperation final : public InstallClient::Operations::IOperation {
public:
    ScriptedOperation(const QString& id, QStringList& journal) : IOperation(id), journal(journal)
    {
        SetObjectId("object." + id);
    }

    std::unique_ptr<InstallClient::InstallProgressBase> GetProgressInfo() const override
    {
        return std::make_unique<InstallClient::InstallProgressBase>("Running " + GetId());
    }
    QString GetDescription() const override { return "Scripted " + GetId(); }

    void Rollback() override
    {
        journal.append("rollback " + GetId());
        Act(rollback);
    }
    bool UndoesOnRollback() const override { return undoes; }
    bool OnlyPreparesTheRun() const override { return prepares; }
    bool OnlyDownloads() const override { return downloads; }
    bool OnlyClosesTheRun() const override { return closes; }
    // Reports Cancel at once when told to, as a transfer does.
    void Cancel() override
    {
        journal.append("cancel " + GetId());
        if (cancelReports) {
            emit Finished(InstallClient::Operations::OperationCompletionStatus::Cancel);
        }
    }

    // Ends a held call.
    void End(InstallClient::Operations::OperationCompletionStatus status) { emit Finished(status); }
    void SignalConnectionError() { emit ConnectionError(); }

    Outcome execute;
    Outcome rollback;
    bool cancelReports = false;
    // Whether its rollback undoes anything, as an install's does.
    bool undoes = true;
    // Whether it only prepares the run (records state, protects folders).
    bool prepares = false;
    // Whether it only downloads (a download-only run's steps).
    bool downloads = false;
    // Whether it only closes the run (the back end's session clean-up).
    bool closes = false;

protected:
    void Run() override
    {
        journal.append("execute " + GetId());
        Act(execute);
    }

private:
    void Act(const Outcome& outcome)
    {
        switch (outcome.end) {
        case End::AtOnce:
            emit Finished(outcome.status);
            break;
        case End::Later:
            QMetaObject::invokeMethod(
                this, [this, status = outcome.status] { emit Finished(status); }, Qt::QueuedConnection);
            break;
        case End::Held:
            break;
        }
    }

    QStringList& journal;
};

// Reports what the test tells it; Stop reports Finished(Cancel) at once, as
// the real collector does in its own thread.
class ScriptedCollector final : public InstallClient::IUnifiedPackageCollector {
public:
    void Start(const QList<InstallClient::PackageAssemblyData>& packages) override
    {
        started = packages;
        ++starts;
        if (onStart) {
            onStart(*this);
        }
    }
    void Stop() override
    {
        ++stops;
        stopThread = QThread::currentThread();
        emit Finished(InstallClient::ExecutionStatus::Cancel);
    }
    void Resume() override
    {
        ++resumes;
        resumeThread = QThread::currentThread();
    }

    void Report(const QString& opId, const QString& objId, bool correct)
    {
        emit UnifiedPackageProcessed(opId, objId,
                                     correct ? InstallClient::UnifiedPackageIntegrityStatus::Correct
                                             : InstallClient::UnifiedPackageIntegrityStatus::Incorrect);
    }
    void End(InstallClient::ExecutionStatus status) { emit Finished(status); }

    QList<InstallClient::PackageAssemblyData> started;
    int starts = 0;
    int stops = 0;
    int resumes = 0;
    QThread* stopThread = nullptr;
    QThread* resumeThread = nullptr;
    std::function<void(ScriptedCollector&)> onStart;
};

// A sequence of scripted operations under construction, and the collector
// its executor makes.
struct ScriptedSequence {
    // An operation without a package is executable from the start; one with
    // a package waits until the collector reports it.
    ScriptedOperation& Add(const QString& id, bool withPackage = false)
    {
        auto operation = std::make_unique<ScriptedOperation>(id, journal);
        operation->SetCanExecute(!withPackage);
        ScriptedOperation& added = *operation;
        sequence->operations.push_back(std::move(operation));
        if (withPackage) {
            sequence->assemblyData.append({id, "/payloads/" + id, "/cache/" + id, nullptr, false});
        }
        return added;
    }

    // Hands the operations over; `collector` then names the executor's.
    std::unique_ptr<InstallClient::OperationsSequence> Take() { return std::move(sequence); }

    auto CollectorFactory()
    {
        return [this](Core::DownloadManager::IDownloadManager*) {
            auto made = std::make_unique<ScriptedCollector>();
            if (onCollectorStart) {
                made->onStart = onCollectorStart;
            }
            collector = made.get();
            ++collectorsMade;
            return std::unique_ptr<InstallClient::IUnifiedPackageCollector>(std::move(made));
        };
    }

    QStringList journal;
    std::unique_ptr<InstallClient::OperationsSequence> sequence = std::make_unique<InstallClient::OperationsSequence>();
    QPointer<ScriptedCollector> collector;
    int collectorsMade = 0;
    std::function<void(ScriptedCollector&)> onCollectorStart;
};

} // namespace ZolvaInstaller::Testing

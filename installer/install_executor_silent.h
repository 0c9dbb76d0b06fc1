#pragma once

#include "datamodel/datamodel_enums.h"
#include "installclient/engine/object_index.h"
#include "installclient/enumerations.h"
#include "installclient/package/component_base_info.h"
#include "installer/install_executor.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

Q_MOC_INCLUDE("datamodel/display/display.h")
Q_MOC_INCLUDE("installclient/installerstate/install_progress.h")
Q_MOC_INCLUDE("metavariables/meta_variables_manager.h")

class QTimer;

namespace ZolvaInstaller::Core::Platform {
class TerminationSignals;
}
namespace ZolvaInstaller::DataModel {
class Display;
}
namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}
namespace ZolvaInstaller::InstallClient {
class IInstallProgressInfo;
}
namespace ZolvaInstaller::PreRequisiteManager {
class PreRequisiteResult;
}

namespace ZolvaInstaller::InstallClient {

// One whole installer run from the command line, without user interface:
// applies the options to the facade, loads the package or the installer
// cache, picks the product and the action, lets the facade load the
// product's graph, selects components and the installation directory, runs
// the prerequisite checks and starts the action, writing each step's outcome
// to the console. Runs the event loop of a core application until the run
// is complete.
//
// SIGINT, SIGTERM and SIGHUP cancel the run: a back-end run in progress is
// waited for, what this run installed is rolled back, and the run ends with
// the Cancel code.
class InstallExecutorSilent : public InstallExecutor {
    Q_OBJECT

public:
    InstallExecutorSilent(std::unique_ptr<Parser> parser, int argc, char** argv);
    ~InstallExecutorSilent() override;

    int Run() override;
    Core::InstallMode GetInstallMode() const { return installMode; }

public slots:
    void CheckPrerequisitesResponse(DataModel::PreRequisiteSequence sequence);
    void LoadProductUnifiedPackagesComplete(bool ok);
    void ProceedInstallationCompleteEvent(ExecutionStatus status);
    void ProductUpdatesChecked(ExecutionStatus status, QMap<Index, DataModel::Display> updates);
    void ConnectionError();
    void PayloadDownloadFailed(const QString& text);
    void FinalizeInstallation();
    // Progress lines: each package operation, the downloads.
    void OperationStarted(std::shared_ptr<IInstallProgressInfo> progress);
    void DownloadProgress(qulonglong current, qulonglong total, qulonglong speed);
    void PayloadDownloaded(const QString& url, qint64 bytes);
    void DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs);
    void DownloadsStarted(const QStringList& urls);
    void FileFetchEnded(const QString& url);
    void TellWhatIsWaitedFor();
    void CancelOnSignal(int signalNumber);
    // The checks were called off, by a signal whose own notice may still be
    // on its way: the run is cancelled as the signal cancels it.
    void CancelOnCalledOffChecks(DataModel::PreRequisiteSequence sequence);

private:
    // What a signal's cancel does, once its line is written.
    void Cancel();
    // From the configuration to the product the command line names and its
    // version; a code when the run ends there.
    std::optional<int> ChooseProduct(QString& productId, QString& version, QString& language);

    void InstallationLocationProcessed(SetLocationStatus status, const QString& currentLocation,
                                       const QString& requestedPath, const QString& restrictedSymbolsMessage,
                                       MetaVariables::MetaVariablesManager* metaVariables);
    bool CheckActiveProductPrerequsites();
    bool CheckPrerequsites();
    bool StopOnCriticalPrerequisites(const QList<PreRequisiteManager::PreRequisiteResult>& critical,
                                     const QList<PreRequisiteManager::PreRequisiteResult>& warnings);
    // On the standard error when they made the run fail.
    static void PrintPrerequsitesToConsole(const QList<PreRequisiteManager::PreRequisiteResult>& results, bool failed);
    // After a command refused for a product that is not installed: tells
    // which removals cut short by earlier runs this run completed or could
    // not complete. When the product asked for is one of them, the exit
    // code a removal of it ends with (0: its removal is now complete);
    // otherwise none, and the refusal stands.
    std::optional<int> AnswerCutShortRemovals(const CutShortFinish& finish, const QList<ComponentBaseInfo>& known,
                                              const QString& id, const QString& version,
                                              const QString& language) const;
    // The message of a refusal of the active product (the facade's answer).
    void RefuseActiveProduct(int answer, const QString& product);
    // Ends the run with `code`; the summary follows once the event loop
    // has passed the current slot.
    void Complete(int code);
    // A failure during the installation itself: the facade rolls back what
    // ran, and the run ends with 1 once it reports the end.
    void FailDuringInstallation();

    bool SetComponentsToInstall();
    // Says which of the components named in --components the run leaves out
    // because this machine does not let it take them.
    void TellComponentsLeftOut() const;
    void ProcessCustomProperties();

    Core::InstallMode installMode = Core::InstallMode::None;
    bool completed = false;
    bool awaitingRollback = false;
    // The downloads not yet arrived, when data last came, and whether the
    // silence since then was told.
    QStringList waitedFor;
    QElapsedTimer lastData;
    qulonglong lastDownloaded = 0;
    bool silenceTold = false;
    QTimer* waitNotice = nullptr;
    // Until a retry begins nothing is asked of the server: its silence is
    // no wait for it.
    QDeadlineTimer retryBegins;
    // How many of the user-interface errors had been logged when the run's
    // work began or a retry was last told: those after it are the reasons
    // of the next retry.
    qsizetype reasonsTold = 0;
    // The run failed and its rollback has begun (the sequence said so):
    // a signal then waits for it.
    bool failureRollingBack = false;
    bool failureRollbackSaid = false;
    // Usage events on their way, and whether the run is ending.
    std::atomic<int> statisticsPending{0};
    std::atomic<bool> finalizing{false};
    QString lastOperation;
    bool downloadAnnounced = false;
    QElapsedTimer progressClock;
    // The facade has been asked to run the action.
    bool installationStarted = false;
    // The ids named in --components (without "all" and "default").
    QList<QString> askedComponents;
    bool cancelRequested = false;
    std::unique_ptr<Core::Platform::TerminationSignals> terminationSignals;
};

} // namespace ZolvaInstaller::InstallClient

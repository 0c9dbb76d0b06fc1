// Starting, stopping and resuming a run through the facade, with a strategy
// the test drives; the runs of the real strategies are in
// installation_run_test.cpp.
#include "installclient/facade/installer.h"

#include "installclient/installerstate/base_strategy.h"
#include "installclient/installerstate/i_sequence_creator.h"
#include "installclient/installerstate/install_progress.h"
#include "tests/installclient/facade/active_product_test.h"
#include "tests/support/environment_override.h"
#include "tests/support/http_test_server.h"
#include "tests/support/null_sequence_creator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::ExecutionStatus;
using InstallClient::InstallerInternals;
using namespace InstallClient::InstallerState;

// A run that emits each of the strategy's progress signals once and then,
// unless it is held, completes. A held run completes when Finish is called
// or, with Cancel, when it is stopped.
class ScriptedStrategy final : public BaseStrategy {
public:
    // The base wants a sequence creator. A null one is enough, because Execute below emits a fixed
    // script and asks for no sequence.
    ScriptedStrategy() : BaseStrategy(std::make_unique<NullSequenceCreator>()) {}

    // The order of the signals matters to the tests: the download folder goes first and
    // ReadyToStart goes last before the completion. A test that has seen ReadyToStart can
    // therefore rely on the earlier signals having been delivered over the same queue.
    void Execute() override
    {
        executedOn.store(QThread::currentThread());
        ++executions;
        if (!downloadFolder.isEmpty()) {
            emit DownloadLocationResultAssigned(downloadFolder);
        }
        emit OperationStarted(std::make_shared<InstallClient::InstallProgressBase>("Scripted step"), false);
        // The three numbers differ, so a swapped argument shows: the test reads back 3 and 10 at
        // positions 0 and 1. The retry below uses 2, 3 and 10000 for the same reason.
        emit DownloadProgress(3, 10, 2);
        emit FileIntegrityCheckProgress("payload.zip", 50);
        emit PayloadDownloadFailed("http://127.0.0.1:1/payload.zip");
        emit DownloadRetryScheduled("http://127.0.0.1:1/payload.zip", 2, 3, 10000);
        emit ConnectionError();
        emit ReadyToStart({"first", "second"});
        // A held run returns from Execute without a completion, so the facade goes on treating it
        // as running until Finish is called.
        if (!held) {
            emit ExecutionCompleted(ExecutionStatus::Success);
        }
    }
    // May be called from a thread other than the strategy's own: the counter is atomic and Finish
    // only posts the completion. The Cancel status therefore arrives after Stop has returned.
    void Stop() override
    {
        ++stops;
        Finish(ExecutionStatus::Cancel);
    }
    // Counts the call and emits nothing, so a test must read the counter and not wait for a
    // signal.
    void Resume() override { ++resumes; }

    // Completes the run from the strategy's own thread.
    void Finish(ExecutionStatus status)
    {
        // With this as the context object, the queued call runs in the thread the strategy lives
        // in. It needs that thread's event loop, so it comes after Execute has returned, and the
        // caller has to wait for the completion signal.
        QMetaObject::invokeMethod(
            this, [this, status] { emit ExecutionCompleted(status); }, Qt::QueuedConnection);
    }

    // Set between runs only: the start of a run hands them over to its thread.
    bool held = false;
    QString downloadFolder;

    // Atomic because a run writes them on the worker thread while the test reads them on its own.
    std::atomic<int> executions{0};
    std::atomic<int> stops{0};
    std::atomic<int> resumes{0};
    std::atomic<QThread*> executedOn{nullptr};
};

// What the facade forwarded of the strategy's signals.
struct RunSpies {
    // The spies record from their construction on, so a test creates them before it starts the run
    // it wants to count.
    explicit RunSpies(InstallClient::Installer& installer)
        : completed(&installer, &InstallClient::IInstaller::installationCompleted),
          started(&installer, &InstallClient::IInstaller::installOperationStarted),
          ready(&installer, &InstallClient::IInstaller::ReadyToStartInstallation),
          progress(&installer, &InstallClient::IInstaller::DownloadProgress),
          integrity(&installer, &InstallClient::IInstaller::FileIntegrityCheckProgress),
          payloadFailed(&installer, &InstallClient::IInstaller::PayloadDownloadFailed),
          connectionFailed(&installer, &InstallClient::IInstaller::connectionFailed),
          retries(&installer, &InstallClient::IInstaller::DownloadRetryScheduled)
    {
    }
    // Each forwarded signal's count, in the order above.
    QList<qsizetype> Counts() const
    {
        // One list lets a test check all the counters in a single comparison: eight ones after one
        // full run, eight twos after two.
        return {completed.count(),     started.count(),          ready.count(),  progress.count(), integrity.count(),
                payloadFailed.count(), connectionFailed.count(), retries.count()};
    }

    QSignalSpy completed;
    QSignalSpy started;
    QSignalSpy ready;
    QSignalSpy progress;
    QSignalSpy integrity;
    QSignalSpy payloadFailed;
    QSignalSpy connectionFailed;
    QSignalSpy retries;
};

// Each test works on the facade of the base fixture. The tests that need a run hand it a
// ScriptedStrategy first; the others check what the facade does without one.
class RunControlTest : public ActiveProductTest {
protected:
    // Ownership moves to the facade, so the raw pointer is taken before the move. It may be used
    // only as long as the facade keeps this strategy.
    ScriptedStrategy* GiveStrategy()
    {
        auto owned = std::make_unique<ScriptedStrategy>();
        ScriptedStrategy* scripted = owned.get();
        InstallerInternals::SetStrategy(*installer, std::move(owned));
        return scripted;
    }
    // Reads the id from the package's own manifest, so the expectation follows the package. A
    // missing or malformed file ends in an empty string and not in an error.
    QString InstallerId() const
    {
        return QJsonDocument::fromJson(ReadFile(package.InstallerManifestPath())).object().value("id").toString();
    }
    // Takes the zero-based emission and reads its first argument as the status. The index must
    // exist, so callers check the count or wait for the signal first.
    static ExecutionStatus StatusAt(const QSignalSpy& spy, qsizetype at)
    {
        return spy.at(at).at(0).value<ExecutionStatus>();
    }
};

TEST_F(RunControlTest, WithoutAStrategyTheRunFailsAtOnce)
{
    RunSpies spies(*installer);
    // Taken right before the call, so that LevelSince returns only the lines this start has
    // logged.
    const qsizetype mark = Mark();
    installer->StartInstallation();
    ASSERT_EQ(spies.completed.count(), 1) << "emitted before StartInstallation returns";
    EXPECT_EQ(StatusAt(spies.completed, 0), ExecutionStatus::Fail);
    // The whole list is compared, so a second error line would fail the test as well.
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Installer mode is not set. Nothing to start."});
}

// The start first configures what needs no product, then fails on the null product. The test
// checks both sides of that border: the instance and the caches are set, the installer id, package
// and download manager are not.
TEST_F(RunControlTest, WithoutAnActiveProductOnlyTheInstanceAndCachesReachTheStrategy)
{
    ScriptedStrategy* scripted = GiveStrategy();
    installer->SetActiveProduct(nullptr);
    RunSpies spies(*installer);
    const qsizetype mark = Mark();

    installer->StartInstallation();
    // No wait is needed: this failure, like the one without a strategy, is emitted before the
    // start returns.
    ASSERT_EQ(spies.completed.count(), 1);
    EXPECT_EQ(StatusAt(spies.completed, 0), ExecutionStatus::Fail);
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains("<Installer>: Cannot read active product graph and package: active product is null."));

    EXPECT_EQ(scripted->GetInstanceId(), QString()) << "the default instance";
    // Only the shape of the path is checked, an absolute path whose last folder is the installer's
    // id, because the part above it is not fixed here.
    const QString installerCache = scripted->GetInstallerCacheLocation();
    EXPECT_TRUE(QDir::isAbsolutePath(installerCache)) << installerCache.toStdString();
    EXPECT_TRUE(installerCache.endsWith("/" + InstallerId())) << installerCache.toStdString();
    EXPECT_EQ(scripted->GetDownloadCacheLocation(), installer->GetDownloadCacheLocation());
    EXPECT_EQ(scripted->GetInstallerId(), QString()) << "configured only with a product";
    EXPECT_EQ(scripted->GetPackage(), nullptr);
    EXPECT_EQ(scripted->GetDownloadManager(), nullptr);

    // Lets anything the start might have queued run, so that zero executions means "not started"
    // and not "not yet started".
    QCoreApplication::processEvents();
    EXPECT_EQ(scripted->executions.load(), 0);
    EXPECT_EQ(scripted->thread(), QThread::currentThread()) << "never handed to the worker thread";

    // The download folder's connection is made before the product is looked
    // at, and it delivers through the event loop.
    emit scripted->DownloadLocationResultAssigned("/downloads/early");
    // Still empty directly after the emit, and filled after the events are processed: together the
    // two reads prove a queued connection.
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), "/downloads/early");
}

// The location contains a bracketed variable that does not exist, so rendering it throws, and
// StartInstallation lets the exception through to its caller without emitting a completion.
TEST_F(RunControlTest, ALocationThatCannotBeRenderedPassesItsExceptionAndNothingStarts)
{
    ScriptedStrategy* scripted = GiveStrategy();
    TempTree folders;
    installer->SetDownloadLocation(folders.Path() + "/[NoSuchVariableAnywhere]");
    RunSpies spies(*installer);

    EXPECT_THROW(installer->StartInstallation(), Core::CoreException);
    QCoreApplication::processEvents();
    EXPECT_EQ(scripted->executions.load(), 0);
    EXPECT_EQ(spies.completed.count(), 0);

    // The failed start left no run behind: a start with a usable location
    // runs.
    installer->SetDownloadLocation(folders.Path() + "/downloads");
    // The same facade and strategy are used again. Had the failed start left its running state
    // behind, this one would be refused as already running and no completion would come.
    installer->StartInstallation();
    ASSERT_TRUE(spies.completed.wait());
    EXPECT_EQ(StatusAt(spies.completed, 0), ExecutionStatus::Success);
}

TEST_F(RunControlTest, ARunIsConfiguredAndExecutedOnTheWorkerThread)
{
    ScriptedStrategy* scripted = GiveStrategy();
    RunSpies spies(*installer);
    installer->StartInstallation();
    EXPECT_EQ(spies.completed.count(), 0) << "the run starts from the event loop";
    // The wait spins the event loop, which is what lets the run start at all, and then returns on
    // the completion.
    ASSERT_TRUE(spies.completed.wait());

    // Execute recorded the thread it ran on; only the identity of the thread is compared here.
    EXPECT_EQ(scripted->executedOn.load(), &InstallerInternals::WorkerThread(*installer));
    EXPECT_EQ(scripted->GetInstallerId(), InstallerId());
    // The cast turns the fixture's pointer into the interface type first, so both sides point to
    // the same base subobject and compare equal.
    EXPECT_EQ(scripted->GetPackage(), static_cast<IStrategyPackage*>(loadedPackage));
    EXPECT_EQ(scripted->GetGraph(), graph);
    EXPECT_NE(scripted->GetDownloadManager(), nullptr);

    // Each signal of the script arrives once, some under another name: ConnectionError as
    // connectionFailed, OperationStarted as installOperationStarted and ReadyToStart as
    // ReadyToStartInstallation.
    EXPECT_EQ(spies.Counts(), (QList<qsizetype>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(spies.ready.at(0).at(0).toStringList(), (QStringList{"first", "second"}));
    EXPECT_EQ(spies.progress.at(0).at(0).toULongLong(), 3u);
    EXPECT_EQ(spies.progress.at(0).at(1).toULongLong(), 10u);
    EXPECT_EQ(spies.integrity.at(0).at(0).toString(), "payload.zip");
    EXPECT_EQ(spies.payloadFailed.at(0).at(0).toString(), "http://127.0.0.1:1/payload.zip");
    EXPECT_EQ(spies.retries.at(0), (QVariantList{"http://127.0.0.1:1/payload.zip", 2, 3, 10000}));
    EXPECT_TRUE(UserLogged().contains(
        QString("Product installation directory is %1").arg(installer->GetActiveProductInstallationLocation())));
}

TEST_F(RunControlTest, OneRunAtATimeAndEachSignalOncePerRun)
{
    ScriptedStrategy* scripted = GiveStrategy();
    // Keeps the first run open, so that the second start has a run to collide with.
    scripted->held = true;
    RunSpies spies(*installer);

    installer->StartInstallation();
    ASSERT_TRUE(spies.ready.wait()) << "the run has started";
    // Set after the first run has reported itself, so the warning list holds only what the refused
    // start logs.
    const qsizetype mark = Mark();
    installer->StartInstallation();
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{"Installation is already running. Nothing to start."});
    scripted->Finish(ExecutionStatus::Success);
    ASSERT_TRUE(spies.completed.wait());
    // Anything the refused start might have queued has arrived by now.
    QMetaObject::invokeMethod(
        scripted, [] {}, Qt::BlockingQueuedConnection);
    // The blocking call before this returns only when the worker has handled what was queued to
    // the strategy earlier. This line then delivers what the worker sent back to the test's
    // thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(scripted->executions.load(), 1);
    EXPECT_EQ(spies.Counts(), (QList<qsizetype>{1, 1, 1, 1, 1, 1, 1, 1}));

    // Started again after its end, the same strategy's signals still arrive
    // once each.
    scripted->held = false;
    installer->StartInstallation();
    // Waits for a further emission; the completion already recorded for the first run does not
    // satisfy it.
    ASSERT_TRUE(spies.completed.wait());
    QCoreApplication::processEvents();
    EXPECT_EQ(scripted->executions.load(), 2);
    // If a start connected the strategy again on top of the old connections, the second run would
    // count double and give 1 + 2 = 3 here.
    EXPECT_EQ(spies.Counts(), (QList<qsizetype>{2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_F(RunControlTest, TheDownloadFolderIsEmptyUntilTheRunReportsIt)
{
    ScriptedStrategy* scripted = GiveStrategy();
    scripted->downloadFolder = "/downloads/first";
    RunSpies spies(*installer);
    installer->StartInstallation();
    ASSERT_TRUE(spies.completed.wait());
    // The folder stays readable after the run has ended; it is the next start that clears it.
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), "/downloads/first");

    // Held, so that the second folder is read while its run is still going on.
    scripted->held = true;
    scripted->downloadFolder = "/downloads/second";
    installer->StartInstallation();
    // Read before the event loop turns, so the clearing happens inside StartInstallation itself
    // and a caller does not see the folder of the previous run.
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), QString()) << "emptied by the start";
    // The folder is reported before ReadyToStart, over the same queue.
    ASSERT_TRUE(spies.ready.wait());
    EXPECT_EQ(installer->GetActiveProductDownloadLocation(), "/downloads/second");
    // Ends the held run, so that none is open when the fixture is taken down.
    scripted->Finish(ExecutionStatus::Success);
    ASSERT_TRUE(spies.completed.wait());
}

TEST_F(RunControlTest, RollbackAnnouncesItselfThenStopsTheRun)
{
    ScriptedStrategy* scripted = GiveStrategy();
    scripted->held = true;
    RunSpies spies(*installer);
    // Both handlers append to this one list, which shows the order of two different signals; two
    // spies would give only their counts.
    QList<QString> order;
    QObject::connect(installer.get(), &InstallClient::IInstaller::rollbackUnavailable,
                     [&] { order.append("rollbackUnavailable"); });
    QObject::connect(installer.get(), &InstallClient::IInstaller::installationCompleted,
                     [&](ExecutionStatus status) { order.append(ExecutionStatusName(status)); });

    installer->StartInstallation();
    ASSERT_TRUE(spies.ready.wait());
    installer->StartRollback();
    // Stop only queues its Cancel completion, so the test has to wait for it after StartRollback
    // has returned.
    ASSERT_TRUE(spies.completed.wait());
    EXPECT_EQ(scripted->stops.load(), 1);
    EXPECT_EQ(order, (QList<QString>{"rollbackUnavailable", ExecutionStatusName(ExecutionStatus::Cancel)}));

    // The run is over by now, yet the call still reaches the strategy, and it has done so by the
    // time ResumeInstallation returns.
    installer->ResumeInstallation();
    EXPECT_EQ(scripted->resumes.load(), 1);
}

TEST_F(RunControlTest, WithoutAStrategyRollbackAndResumeOnlyLog)
{
    QSignalSpy unavailable(installer.get(), &InstallClient::IInstaller::rollbackUnavailable);
    QSignalSpy completed(installer.get(), &InstallClient::IInstaller::installationCompleted);
    const qsizetype mark = Mark();
    installer->StartRollback();
    installer->ResumeInstallation();
    // Gives a queued signal the chance to arrive before the counts are expected to be zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(unavailable.count(), 0);
    EXPECT_EQ(completed.count(), 0);
    // The errors stand in the order of the two calls above, rollback first, and there is exactly
    // one for each.
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              (QStringList{"Installer failed to start rollback. Installer mode is not specified",
                           "Installer failed to resume installation. Installer mode is not specified"}));
}

TEST_F(RunControlTest, TheInternetCheckAnswersWithOneSignal)
{
    HttpTestServer server;
    server.Serve("/ping", "pong");
    // This server only lends its port: the address is taken while it listens, then it stops, which
    // leaves a local URL that nobody answers.
    HttpTestServer stopped;
    const QString closed = stopped.Url("/ping");
    stopped.StopListening();

    struct Case {
        const char* name;
        bool suppressed;
        QString url;
        bool ok;
        int requests;
    };
    // The suppressed case answers "ok" without a request, so the request count is what tells it
    // from the real answer of the second case.
    const QList<Case> cases{
        {"suppressed, nothing asked", true, server.Url("/ping"), true, 0},
        {"the test server answers", false, server.Url("/ping"), true, 1},
        {"a closed port", false, closed, false, 0},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(check.name);
        // Each case counts its own requests, so those of the case before are dropped.
        server.ClearRequests();
        // The variable is set in both directions; "0" overrides a value the test process may have
        // inherited.
        EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", check.suppressed ? "1" : "0");
        QSignalSpy ok(installer.get(), &InstallClient::IInstaller::connectionOk);
        QSignalSpy failed(installer.get(), &InstallClient::IInstaller::connectionFailed);
        installer->CheckInternetConnection(check.url);
        // Read with no event processing in between, so the answer is emitted before
        // CheckInternetConnection returns. For the closed port this gives 0 here, 1 for the
        // failure and 0 requests.
        EXPECT_EQ(ok.count(), check.ok ? 1 : 0);
        EXPECT_EQ(failed.count(), check.ok ? 0 : 1);
        EXPECT_EQ(server.Requests().size(), check.requests);
    }

    // This variant returns the answer as a value instead of emitting it, and must agree with the
    // signals for the same two addresses.
    EXPECT_TRUE(installer->ReturnInternetConnectionCheckResult(server.Url("/ping"), 5000));
    EXPECT_FALSE(installer->ReturnInternetConnectionCheckResult(closed, 5000));
}

// The facade answers each of the five requests with one signal, emitted before the call returns,
// so the counts can be read straight away.
TEST_F(RunControlTest, ProductUpdateRequestsArePassedOnAsSignals)
{
    QSignalSpy check(installer.get(), &InstallClient::IInstaller::StartCheckOfProductUpdate);
    QSignalSpy stopCheck(installer.get(), &InstallClient::IInstaller::StopCheckOfProductUpdate);
    QSignalSpy download(installer.get(), &InstallClient::IInstaller::StartOfProductUpdateDownload);
    QSignalSpy stop(installer.get(), &InstallClient::IInstaller::StopOfProductUpdateDownload);
    QSignalSpy resume(installer.get(), &InstallClient::IInstaller::ResumeProductUpdateDownload);

    installer->StartProductUpdateCheck();
    installer->StopProductUpdateCheck();
    const InstallClient::Index index{"zolva.suite", Core::Version("2024.1"), "en-us"};
    installer->StartProductUpdateDownload(index);
    installer->StopProductUpdate();
    installer->ResumeProductUpdate();

    // An assertion that ends the test, because the next line reads the first emission and needs it
    // to exist.
    ASSERT_EQ(check.count(), 1);
    // The addresses are compared: the signal carries the facade's own pool, not a copy of it.
    EXPECT_EQ(check.at(0).at(0).value<InstallClient::ProductsPool*>(), &InstallerInternals::Products(*installer));
    EXPECT_EQ(stopCheck.count(), 1);
    ASSERT_EQ(download.count(), 1);
    // The index travels through a QVariant in the spy and must come back equal in all that its
    // comparison looks at.
    EXPECT_EQ(download.at(0).at(0).value<InstallClient::Index>(), index);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_EQ(resume.count(), 1);
}

} // namespace
} // namespace ZolvaInstaller::Testing

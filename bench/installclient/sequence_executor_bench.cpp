// The sequence executor over operations that each start the fake back end
// (which exits with 0 at once), against the same number of plain sequential
// runs of the fake through QProcess in the same run. The installer's own
// cost per operation is the difference divided by the count (counter
// "overhead_ms/op", goal at most 25 ms). The scaling series reports the time
// per operation ("time/op"); at 500 it should stay within 1.2 times the time
// at 50. Then chains of 10,000 operations that end at once, run forward
// (download-only operations) and rolled back, on a thread with a 512 KiB
// stack. The main log is open, as in a real run.
#include "bench/support/comparison.h"
#include "core/commandline/stowkeeper_command_line_builder.h"
#include "core/log/log.h"
#include "downloadmanager/download_manager.h"
#include "installclient/operations/backend_run.h"
#include "installclient/operations/download_only_operation.h"
#include "installclient/operations/i_operation.h"
#include "installclient/sequence/operations_sequence.h"
#include "installclient/sequence/standard_sequence_executor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::OperationsSequence;
using InstallClient::StandardSequenceExecutor;
using InstallClient::Operations::OperationCompletionStatus;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Setup {
    Setup()
    {
        static int argc = 1;
        static char name[] = "bench_sequence_executor";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        Core::Log::OpenLogFile(scratch.filePath("main.log"), false, false);
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
        program = scratch.filePath("stowkeeper");
        QFile::copy(ZOLVA_FAKE_BACKEND_PROGRAM, program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(program);
        if (!file.open(QIODevice::ReadOnly)) {
            qFatal("cannot read %s", qPrintable(program));
        }
        checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
        checksum.SetValue(
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    ~Setup() { Core::Log::CloseLogFile(false); }

    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir scratch;
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
    QString program;
    DataModel::CheckSum checksum;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

// Starts the back end as the package operations do (checksum check, launch
// line, output capture) and ends as the child ended.
class BackendOperation final : public InstallClient::Operations::IOperation {
public:
    explicit BackendOperation(const QString& id) : IOperation(id)
    {
        SetCanExecute(true);
        SetStowkeeperLocation(Shared().program);
        SetStowkeeperCheckSums({Shared().checksum});
        connect(&run, &InstallClient::Operations::BackendRun::Ended, this, [this](int code, QProcess::ExitStatus exit) {
            emit Finished(InstallClient::Operations::BackendRunSucceeded(code, exit)
                              ? OperationCompletionStatus::Success
                              : OperationCompletionStatus::Fail);
        });
    }
    std::unique_ptr<InstallClient::InstallProgressBase> GetProgressInfo() const override
    {
        return std::make_unique<InstallClient::InstallProgressBase>("Installing");
    }
    QString GetDescription() const override { return "Install " + GetId(); }

protected:
    void Run() override
    {
        Core::CommandLine::StowkeeperCommandLineBuilder builder;
        builder.SetAction("install");
        LaunchBackend(run, "BackendOperation", GetId(), builder);
    }

private:
    InstallClient::Operations::BackendRun run{this};
};

// Runs the sequence to its end in this thread's event loop.
ExecutionStatus RunToEnd(std::unique_ptr<OperationsSequence> sequence)
{
    StandardSequenceExecutor executor(std::move(sequence), Shared().manager.get());
    ExecutionStatus status = ExecutionStatus::Unknown;
    QEventLoop loop;
    QObject::connect(&executor, &InstallClient::ISequenceExecutor::Finished, [&](ExecutionStatus end) {
        status = end;
        loop.quit();
    });
    executor.Run();
    if (status == ExecutionStatus::Unknown) {
        loop.exec();
    }
    return status;
}

double ExecutorSeconds(int count)
{
    auto sequence = std::make_unique<OperationsSequence>();
    for (int i = 0; i < count; ++i) {
        sequence->operations.push_back(std::make_unique<BackendOperation>(QString::number(i)));
    }
    const Clock::time_point start = Clock::now();
    if (RunToEnd(std::move(sequence)) != ExecutionStatus::Success) {
        return -1;
    }
    return SecondsSince(start);
}

// The fake's own run time: the same starts one after the other, with the
// arguments an operation passes.
double FakeAloneSeconds(int count)
{
    Core::CommandLine::StowkeeperCommandLineBuilder builder;
    builder.SetAction("install");
    builder.SetLogDir(Shared().scratch.path());
    const QStringList arguments = builder.GetArguments(false);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        QProcess process;
        process.start(Shared().program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            return -1;
        }
    }
    return SecondsSince(start);
}

void PerOperation(benchmark::State& state, int count)
{
    state.counters["time/op"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ExecutorWithFakeBackend(benchmark::State& state)
{
    const int count = int(state.range(0));
    double ours = 0;
    for (auto _ : state) {
        const double seconds = ExecutorSeconds(count);
        if (seconds < 0) {
            state.SkipWithError("the sequence did not succeed");
            return;
        }
        ours += seconds;
    }
    double reference = 0;
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        reference += FakeAloneSeconds(count);
    }
    state.counters["overhead_ms/op"] = (ours - reference) * 1000.0 / double(state.iterations()) / count;
    PerOperation(state, count);
}

// The pair whose ratio is printed: 100 operations, and 100 runs alone.
void BM_Executor100WithFakeBackend(benchmark::State& state)
{
    for (auto _ : state) {
        if (ExecutorSeconds(100) < 0) {
            state.SkipWithError("the sequence did not succeed");
            return;
        }
    }
    PerOperation(state, 100);
}

void BM_FakeBackendAlone100(benchmark::State& state)
{
    const int count = 100;
    for (auto _ : state) {
        if (FakeAloneSeconds(count) < 0) {
            state.SkipWithError("the fake back end failed");
            return;
        }
    }
    PerOperation(state, count);
}

// Runs `work` on a thread with a 512 KiB stack; false if it threw.
bool OnSmallStack(const std::function<void()>& work)
{
    bool ok = true;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            ok = false;
        }
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();
    return ok;
}

// The last operation fails; every rollback before it ends at once.
class FailingOperation final : public InstallClient::Operations::IOperation {
public:
    FailingOperation() : IOperation("failing") { SetCanExecute(true); }
    std::unique_ptr<InstallClient::InstallProgressBase> GetProgressInfo() const override
    {
        return std::make_unique<InstallClient::InstallProgressBase>("Failing");
    }
    QString GetDescription() const override { return "Failing"; }

protected:
    void Run() override { emit Finished(OperationCompletionStatus::Fail); }
};

void ChainOnSmallStack(benchmark::State& state, bool rollBack)
{
    constexpr int count = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        auto sequence = std::make_unique<OperationsSequence>();
        for (int i = 0; i < count - (rollBack ? 1 : 0); ++i) {
            auto operation = std::make_unique<InstallClient::Operations::DownloadOnlyOperation>(QString::number(i));
            operation->SetCanExecute(true);
            sequence->operations.push_back(std::move(operation));
        }
        if (rollBack) {
            sequence->operations.push_back(std::make_unique<FailingOperation>());
        }
        state.ResumeTiming();
        ExecutionStatus status = ExecutionStatus::Unknown;
        // The executor and its operations belong to the small thread.
        auto* raw = sequence.release();
        const bool ok = OnSmallStack([&] {
            StandardSequenceExecutor executor(std::unique_ptr<OperationsSequence>(raw), Shared().manager.get());
            QObject::connect(&executor, &InstallClient::ISequenceExecutor::Finished,
                             [&](ExecutionStatus end) { status = end; });
            executor.Run();
        });
        const ExecutionStatus expected = rollBack ? ExecutionStatus::Rollback : ExecutionStatus::Success;
        if (!ok || status != expected) {
            state.SkipWithError("the chain did not end as expected");
            return;
        }
    }
    PerOperation(state, count);
}

void BM_TenThousandDownloadOnlyOperationsOnSmallStack(benchmark::State& state)
{
    ChainOnSmallStack(state, false);
}

void BM_TenThousandInstantRollbacksOnSmallStack(benchmark::State& state)
{
    ChainOnSmallStack(state, true);
}

BENCHMARK(BM_ExecutorWithFakeBackend)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Executor100WithFakeBackend)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FakeBackendAlone100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TenThousandDownloadOnlyOperationsOnSmallStack)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_TenThousandInstantRollbacksOnSmallStack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

ZOLVA_COMPARE("BM_Executor100WithFakeBackend", "BM_FakeBackendAlone100", 0);

} // namespace

// A whole installation with the real back end on a trivial package (a
// product and 10 zip components of one small file each): the sequence
// creator builds the run, the collectors copy and verify the files, the
// executor starts stowkeeper once per operation. Reported is the wall time
// per back-end run of the sequence ("ms/backend-run"), against the same
// installs run directly one after the other (the back end alone, no
// installer) in the same run.
#include "bench/support/comparison.h"
#include "core/core_constants.h"
#include "core/log/log.h"
#include "database/session.h"
#include "downloadmanager/download_manager.h"
#include "installclient/engine/component_data.h"
#include "installclient/package/package.h"
#include "installclient/sequence/sequence_creator.h"
#include "installclient/sequence/standard_sequence_executor.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;

// Sets both the package's size and the divisors used later. With 10 components the installer path
// counts 10 + 2 = 12 back-end runs, and the direct path makes 10 + 1 = 11.
constexpr int kComponents = 10;
const QString productId = "zolva.bench.product";
const QString folderId = "zolva.bench.dir";

struct Setup {
    Setup()
    {
        // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these
        // are static and not locals of the constructor.
        static int argc = 1;
        static char name[] = "bench_sequence_executor_backend";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        Core::Log::OpenLogFile(scratch.filePath("main.log"), false, false);
        Testing::TrustTestRoot();
        downloads = std::make_unique<Core::DownloadManager::DownloadManager>();
    }
    // The body runs before the members are destroyed, so the log is closed while the scratch
    // folder that holds it still exists.
    ~Setup() { Core::Log::CloseLogFile(false); }

    // Declared first so that it is destroyed last: the download manager goes before the
    // application object.
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir scratch;
    std::unique_ptr<Core::DownloadManager::DownloadManager> downloads;
};

Setup& Shared()
{
    // Built on the first call and not at static initialization, so the application and the log
    // come into being only once a benchmark runs.
    static Setup setup;
    return setup;
}

Testing::TestUnifiedPackage InSharedFolder(Testing::TestUnifiedPackage package)
{
    package.installDirId = folderId;
    package.installDirPerMachine = "/opt/zolva-bench-default";
    package.installDirPerUser = "/opt/zolva-bench-default";
    return package;
}

QString ComponentId(int i)
{
    // Pads to two digits with zeros: 3 gives "zolva.bench.c03".
    return QString("zolva.bench.c%1").arg(i, 2, 10, QChar('0'));
}

Testing::TestPackageDescription Trivial()
{
    Testing::TestPackageDescription description;
    description.id = "zolva.bench.package";
    description.version = "2024.1";
    description.productLineId = productId;
    Testing::TestUnifiedPackage product;
    product.id = productId;
    product.version = "2024.1";
    product.type = "product";
    product.language = "en-us";
    product.display = Testing::TestDisplay{"Zolva Bench", "2024.1", {}};
    Testing::TestContentManifest top;
    top.packages = {productId};
    QList<Testing::TestUnifiedPackage> components;
    for (int i = 0; i < kComponents; ++i) {
        Testing::TestDependency dependency;
        dependency.id = ComponentId(i);
        // The product depends on each component, so the graph made for the product alone reaches
        // all of them.
        product.dependencies.append(dependency);
        Testing::TestUnifiedPackage component;
        component.id = ComponentId(i);
        component.type = "zip";
        component.payloads = {
            Testing::TestPayload::Zip(component.id + ".zip", {{"share/" + component.id, "x", false}})};
        components.append(InSharedFolder(component));
        top.packages.append(component.id);
    }
    description.packages = QList<Testing::TestUnifiedPackage>{InSharedFolder(product)} + components;
    description.contentManifests = {top};
    description.state = Testing::TestStateManifest{};
    description.downloadConfig = Testing::TestDownloadConfig{productId, "2024.1", {}};
    description.installer = Testing::TestInstaller{};
    return description;
}

// The package's environment for this process, so that the back-end runs
// of the operations get it.
void Adopt(const Testing::TestPackage& package)
{
    // Applied again for each installation, because each writes its own package. The changes stay
    // in this process after the call returns.
    const QProcessEnvironment wanted = package.Environment();
    // The loop walks a snapshot of the environment, so unsetting variables inside it doesn't
    // disturb the iteration.
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (!wanted.contains(name)) {
            qunsetenv(name.toUtf8().constData());
        }
    }
    for (const QString& name : wanted.keys()) {
        qputenv(name.toUtf8().constData(), wanted.value(name).toUtf8());
    }
}

DataModel::CheckSum Sha256Of(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    DataModel::CheckSum checksum;
    checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    checksum.SetValue(
        QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
    return checksum;
}

// One installation of everything through the installer side; the number of
// back-end runs it made in `runs`, or -1 seconds when it did not succeed.
double InstallSeconds(int& runs)
{
    // Written anew for each call and before the clock starts, so the cost of generating the
    // package isn't measured.
    const Testing::TestPackage written(Trivial());
    Adopt(written);
    const QString installDir = QDir(written.Root()).filePath("install");
    auto variables = std::make_shared<MetaVariables::MetaVariablesManager>();
    variables->SetVariable(Core::installDirVariableName, installDir);
    InstallClient::Package model(written.PackageManifestPath(), variables);
    model.LoadContent();
    std::unique_ptr<InstallClient::ComponentGraph> graph =
        model.CreateProductGraph(productId, Core::Version("2024.1"), "en-us");
    // `runs` stays untouched on this path; Measure checks for negative seconds before it divides
    // by `runs`.
    if (!graph) {
        return -1;
    }
    // Set directly on each node in the pool, before the sequence is created from the graph.
    model.GetNodePool()->Traverse([](InstallClient::ComponentNode* node) { node->selectionState = 1; });

    // Loading the model and building the graph are already done. Hashing the back end, caching the
    // package, creating the sequence and executing it all count.
    const auto start = std::chrono::steady_clock::now();
    InstallClient::SequenceCreator creator;
    const QString installerCache = QDir(written.Root()).filePath("installer-cache");
    creator.SetCacheLocations(installerCache, QDir(written.Root()).filePath("downloads"));
    creator.SetStowkeeperLocation(written.StowkeeperProgram());
    creator.SetStowkeeperCheckSums({Sha256Of(written.StowkeeperProgram())});
    creator.SetPackageManifest(model.GetManifest());
    creator.SetInstallSessionId(StowkeeperCommon::Session::GenerateSessionId());
    creator.SetRollbackSessionId(StowkeeperCommon::Session::GenerateSessionId());
    creator.SetRemoveSessionId(StowkeeperCommon::Session::GenerateSessionId());
    // Fills the same folder that the creator was given as its installer cache, before the sequence
    // is created.
    model.CacheTo(installerCache);
    InstallClient::StandardSequenceExecutorFactory factory;
    // The executor gets a plain pointer to the shared download manager, which Setup keeps owning.
    // The graph and the model are declared earlier and so outlive the executor.
    std::unique_ptr<InstallClient::ISequenceExecutor> executor(
        factory.Create(creator.CreateModifySequence(graph.get(), &model), Shared().downloads.get()));
    // Unknown doubles as the mark for "not finished yet".
    ExecutionStatus status = ExecutionStatus::Unknown;
    QEventLoop loop;
    QObject::connect(executor.get(), &InstallClient::ISequenceExecutor::Finished, [&](ExecutionStatus end) {
        status = end;
        loop.quit();
    });
    executor->Run();
    // Finished may already have been emitted inside Run. A quit before exec has no effect, so
    // entering the loop then would wait for ever.
    if (status == ExecutionStatus::Unknown) {
        loop.exec();
    }
    // Taken before the locals are destroyed, so tearing down the executor, model and package isn't
    // counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The installs of the product and its components and the session's
    // completion.
    runs = kComponents + 2;
    return status == ExecutionStatus::Success ? seconds : -1;
}

// The same installs, run directly one after the other.
double BackendAloneSeconds(int& runs)
{
    const Testing::TestPackage written(Trivial());
    const QString installDir = QDir(written.Root()).filePath("install");
    QStringList ids;
    for (int i = 0; i < kComponents; ++i) {
        ids.append(ComponentId(i));
    }
    // The product goes last, after the components it depends on.
    ids.append(productId);
    const auto start = std::chrono::steady_clock::now();
    for (const QString& id : ids) {
        // Building the command line lies inside the timed span, as it is repeated for each run.
        Core::CommandLine::StowkeeperCommandLineBuilder builder = written.CommandLine("install", id, installDir);
        builder.SetInstallDir(installDir, folderId);
        if (written.Run(builder.GetArguments(false)).exitCode != 0) {
            return -1;
        }
    }
    runs = int(ids.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `run` returns the seconds of one installation, negative on failure, and stores its number of
// back-end runs.
void Measure(benchmark::State& state, double (*run)(int&))
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Forces the one-time setup before the first installation, which needs the application
        // object for its event loop.
        Shared();
        state.ResumeTiming();
        const double seconds = run(runs);
        if (seconds < 0) {
            state.SkipWithError("the installation did not succeed");
            return;
        }
        // Reports only the span that the run measured itself, leaving out package writing and
        // cleanup.
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // Average per back-end run: 3 iterations totalling 3.6 s with 12 runs each give 3600 / 3 / 12
    // = 100 ms.
    state.counters["ms/backend-run"] = total * 1000.0 / double(state.iterations()) / runs;
}

void BM_InstallationWithRealBackend(benchmark::State& state)
{
    Measure(state, InstallSeconds);
}

void BM_RealBackendAlone(benchmark::State& state)
{
    Measure(state, BackendAloneSeconds);
}

// UseManualTime makes the library take the times from SetIterationTime. The fixed count keeps it
// at three whole installations.
BENCHMARK(BM_InstallationWithRealBackend)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RealBackendAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The benchmarks are named by strings here, so renaming one of the functions means changing its
// string too.
ZOLVA_COMPARE("BM_InstallationWithRealBackend", "BM_RealBackendAlone", 0);

} // namespace

// An update check over 100 installed products that share 3 channels, served
// by the HTTP test server on 127.0.0.1, timed from Start to the end of the
// check (each run with a new checker, so everything is fetched again), and
// curl fetching the same twelve files (three channel manifests, then three
// package manifests, each with its signature) in two parallel runs, one per
// stage, as the reference. The check also verifies every file it reads.
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "downloadmanager/download_manager.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/update/product_update_checker.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_signer.h"
#include "tests/support/test_update_site.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace ZolvaInstaller;
using InstallClient::Product;

// Product i belongs to channel i % kChannels, so channel 0 offers 34 products (0, 3, ... 99) and
// the other two 33 each. The benchmark also takes kProducts as the number of updates a complete
// check must find.
constexpr int kProducts = 100;
constexpr int kChannels = 3;

// Everything both benchmarks share, built once and outside the measured time. Members are
// destroyed in reverse order of declaration, so the application object goes last and the pool goes
// before the packages its objects were made from.
struct Setup {
    Setup()
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these must outlast the constructor.
        static int argc = 1;
        static char name[] = "bench_update_check";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        // Proxy settings inherited from the shell could send requests for the local server
        // elsewhere.
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
        qunsetenv("all_proxy");
        qunsetenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
        Core::Log::SetOffLogLevel(true);
        Testing::TrustTestRoot();
        server = std::make_unique<Testing::HttpTestServer>();
        site = std::make_unique<Testing::TestUpdateSite>(*server);
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();

        Testing::TestBootstrapperArchive archive;
        archive.url = server->Url("/archives/bootstrapper.zip");
        QList<Testing::TestReference> includes;
        // Publishing runs from the inside out: the channel manifest refers to the published
        // package manifest, and the installed packages below refer to the published channel
        // manifest.
        for (int c = 0; c < kChannels; ++c) {
            QList<Testing::TestProductEntry> offered;
            // Channel 1 gets products 1, 4, 7 and so on up to 97.
            for (int i = c; i < kProducts; i += kChannels) {
                // Offered as 2.0 while the installed entries below say 1.0, so there is one update
                // to find per product.
                offered << Testing::TestProductEntry{QString("zolva.product.%1").arg(i), "2.0", {}, "product", "2.0"};
            }
            const QString id = QString("zolva.pkg.%1").arg(c);
            const QString packagePath = QString("/packages/%1.json").arg(c);
            const QString channelPath = QString("/channels/%1.json").arg(c);
            const Testing::TestServedManifest package = site->Publish(
                packagePath, Testing::PackageManifestText(id, "2.0", offered, {Testing::BootstrapperInclude(archive)}));
            const Testing::TestServedManifest channel = site->Publish(
                channelPath,
                Testing::ChannelManifestText(
                    "zolva.channel", "1.0",
                    {Testing::TestReference::To("packagemanifest", id, "2.0", package, "packagemanifest.json")}));
            includes << Testing::TestReference::To("channelmanifest", "zolva.channel", "1.0", channel, "channel.json");
            // Manifest and signature go in together, which gives each list six URLs after three
            // channels.
            channelUrls << channel.url << channel.signatureUrl;
            packageUrls << package.url << package.signatureUrl;
        }
        for (int i = 0; i < kProducts; ++i) {
            // Product 7 is installed from zolva.pkg.1 and includes channel 1 (7 % 3), the one
            // whose loop above offered it. Another index here would point the product at a channel
            // that does not offer it.
            const QString path = site->InstalledPackage(
                QString("installed%1").arg(i), QString("zolva.pkg.%1").arg(i % kChannels), "1.0",
                {Testing::TestProductEntry{QString("zolva.product.%1").arg(i), "1.0"}}, {includes.at(i % kChannels)});
            // The vector holds pointers, so its growth leaves the packages where they are and the
            // raw pointers given to the pool stay valid.
            packages.push_back(std::make_unique<InstallClient::Package>(
                path, std::make_shared<MetaVariables::MetaVariablesManager>()));
            for (const auto& entry : packages.back()->GetPackages()) {
                pool.NewObject(packages.back().get(), entry.get())->SetIsInstalled(true);
            }
        }
    }

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<Testing::HttpTestServer> server;
    std::unique_ptr<Testing::TestUpdateSite> site;
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
    std::vector<std::unique_ptr<InstallClient::Package>> packages;
    InstallClient::UnifiedObjectsPool<Product> pool;
    QStringList channelUrls;
    QStringList packageUrls;
};

Setup& TheSetup()
{
    // Built on the first call, so either benchmark can run alone or first.
    static Setup setup;
    return setup;
}

void BM_UpdateCheck(benchmark::State& state)
{
    Setup& setup = TheSetup();
    for (auto _ : state) {
        InstallClient::ProductUpdateChecker checker(setup.manager.get());
        QEventLoop loop;
        // -1 stands for no answer yet, -2 for a check that ended without success; any other value
        // is the number of updates found.
        int updates = -1;
        // Connected before Start, so that a signal sent from within Start is not missed.
        QObject::connect(
            &checker, &InstallClient::ProductUpdateChecker::ProductUpdateCheckFinished,
            [&](InstallClient::ExecutionStatus status, QMap<InstallClient::Index, DataModel::Display> result) {
                updates = status == InstallClient::ExecutionStatus::Success ? int(result.size()) : -2;
                loop.quit();
            });
        const auto start = std::chrono::steady_clock::now();
        checker.Start(&setup.pool);
        // If the check already ended inside Start, quit() came before the loop ran and had no
        // effect; exec() would then wait for a signal that has already been sent.
        if (updates == -1) {
            loop.exec();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A failed or partial check does less work, so its time must not stand as a result.
        // SkipWithError does not leave the loop by itself, hence the break.
        if (updates != kProducts) {
            state.SkipWithError("the check did not find every update");
            break;
        }
    }
}

// One curl run fetching every URL of a stage side by side.
std::string CurlCommand(const QStringList& urls, const QString& folder)
{
    // With -f an HTTP error gives a non-zero exit code instead of a saved error page, which is
    // what the caller's check relies on.
    std::string command = "curl -s -f --no-progress-meter --parallel --noproxy '*'";
    for (qsizetype i = 0; i < urls.size(); ++i) {
        // Each -o applies to the URL after it; the first pair reads -o 'folder/f0' 'url'. Numbered
        // names keep the files of one run from overwriting each other.
        command +=
            " -o '" + QString("%1/f%2").arg(folder).arg(i).toStdString() + "' '" + urls.at(i).toStdString() + "'";
    }
    return command + " 2>/dev/null";
}

void BM_CurlSameFiles(benchmark::State& state)
{
    Setup& setup = TheSetup();
    for (auto _ : state) {
        QTemporaryDir folder;
        const std::string channels = CurlCommand(setup.channelUrls, folder.path() + "/c");
        const std::string packages = CurlCommand(setup.packageUrls, folder.path() + "/p");
        // curl does not create the folder of an -o path here, so both must exist first; they are
        // made before the clock starts.
        QDir().mkpath(folder.path() + "/c");
        QDir().mkpath(folder.path() + "/p");
        const auto start = std::chrono::steady_clock::now();
        // The second run starts only when the first has succeeded, just as package manifests are
        // found through the channel manifests.
        const bool ok = Bench::RunCommand(channels) == 0 && Bench::RunCommand(packages) == 0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

} // namespace

// Manual time makes the library use the values given to SetIterationTime, which leave out the
// setup, the new checker and the temporary folders.
BENCHMARK(BM_UpdateCheck)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSameFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
ZOLVA_COMPARE("BM_UpdateCheck", "BM_CurlSameFiles", 0);

// Root installs with a download cache that belongs to another user, who
// swaps the folder of the core's files there, once the installer has checked
// them and before the back end reads them, for a folder of their own holding
// another component's manifest, its signature file and its archive: all of
// it signed, none of it what this run chose. The back end takes the
// manifest only as the core's, so the swapped one is refused by name and
// nothing of it is installed.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace swapped_cache_manifest_test {
namespace {

using namespace OfflineProduct;

constexpr unsigned helperUser = 47023;

std::string Describe(const TestRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError).toStdString();
}

class SwappedCacheManifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        ServePackageFolder(server, package);
        // The user's folder in the cache, ready before the moment: the
        // samples' signed manifest, signature file and archive.
        ASSERT_EQ(::chmod(QFile::encodeName(package.Root()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(staged));
        const QString samplesManifest = package.ManifestPath(samplesId);
        ASSERT_TRUE(QFile::copy(samplesManifest, QDir(staged).filePath("manifest.json")));
        ASSERT_TRUE(QFile::copy(samplesManifest + ".sig", QDir(staged).filePath("manifest.json.sig")));
        ASSERT_TRUE(QFile::copy(package.PayloadPath(samplesId, "samples.zip"), QDir(staged).filePath("samples.zip")));
        RemovePayloadsFromPackage(package);
        for (const QString& path : {cache, staged, QDir(staged).filePath("manifest.json"),
                                    QDir(staged).filePath("manifest.json.sig"), QDir(staged).filePath("samples.zip")}) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), helperUser, helperUser), 0) << path.toStdString();
        }
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    const QString cache = QDir(package.Root()).filePath("users-downloads");
    const QString coreFolder = QDir(cache).filePath(package.ObjectId(coreId));
    const QString staged = QDir(cache).filePath("staged");
    const QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(SwappedCacheManifest, AnotherSignedManifestInTheCoresPlaceIsRefusedAndNothingIsInstalled)
{
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    // As the installer has checked the core's files and is about to start
    // its back end.
    environment.insert("ZOLVA_FAULT_PATH", package.LogFolder());
    environment.insert("ZOLVA_FAULT_TEXT", QString("Starting execution of operation '%1'.").arg(package.ObjectId(coreId)));
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(
        runs.ActionArguments("install", productId, productVersion, installDir) + QStringList{"--download-cache", cache},
        environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(*installer)) << "the installer never reached the moment";
    ASSERT_TRUE(QFile::exists(QDir(coreFolder).filePath("manifest.json")));

    const int swapped = RunAsUser(helperUser, helperUser, [&] {
        const QByteArray folder = QFile::encodeName(coreFolder);
        if (std::rename(folder.constData(), (folder + ".old").constData()) != 0) {
            return 2;
        }
        return std::rename(QFile::encodeName(staged).constData(), folder.constData()) == 0 ? 0 : 3;
    });
    ::kill(static_cast<pid_t>(installer->processId()), SIGCONT);
    ASSERT_EQ(swapped, 0);
    const TestRunResult run = FinishRun(*installer, 120000);

    EXPECT_FALSE(run.crashed) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(run.standardError.contains(
        QString("is the manifest of %1 1.0, not of %2 1.0 that this run is for; it is not used.").arg(samplesId, coreId)))
        << Describe(run);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());
    const QStringList backEndLogs = QDir(logs).entryList({"stk.*.log"}, QDir::Files);
    for (const QString& log : backEndLogs) {
        QFile file(QDir(logs).filePath(log));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("Unified package is registered.")) << log.toStdString();
    }
}

} // namespace
} // namespace swapped_cache_manifest_test
} // namespace ZolvaInstaller::Testing

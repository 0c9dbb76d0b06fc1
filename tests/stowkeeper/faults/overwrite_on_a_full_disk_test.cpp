// The real back end copies over files that are there already when a package
// installed for one product is installed for a second product into a second
// folder: its cached manifest, signature and payload are copied into the
// package's cache folder anew. That copy runs out of room (a file-size limit on the run, the
// payload larger than it): the files cached by the first installation stay
// as they were, and the run says why it failed.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/random_bytes.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString cachedToolsId = "zolva.overwrite.tools";
// Larger than any file the run writes but the cached payload.
constexpr rlim_t fileSizeLimit = 1024 * 1024;

TestUnifiedPackage CachedTools()
{
    TestUnifiedPackage component =
        ZipComponent(cachedToolsId, toolFiles + QList<TestFile>{{"data/first.bin", RandomBytes(700 * 1024), false},
                                                                {"data/second.bin", RandomBytes(700 * 1024), false}});
    component.payloads.first().cache = true;
    return component;
}

TEST(OverwriteOnAFullDisk, TheCachedFilesOfTheFirstInstallationStayWhenTheSecondCannotCopyThem)
{
    const BackEndRun run(ProductWith({CachedTools()}));
    const TestRunResult first = run.Run("install", cachedToolsId);
    ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();
    const QString cache = run.PackageCacheFolder(cachedToolsId);
    const QString payload = QDir(cache).filePath(cachedToolsId + ".zip");
    ASSERT_GT(QFileInfo(payload).size(), qint64(fileSizeLimit)) << "the payload is cached and larger than the limit";
    const TreeSnapshot cached = SnapshotTree(cache);
    const TreeSnapshot installed = SnapshotTree(run.installDir);

    const QString second = QDir(run.package.Root()).filePath("second");
    const auto forSecondProduct = [](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
        builder.SetProduct("zolva.overwrite.second-product", Core::Version("2024.1"), QString());
    };
    const std::unique_ptr<QProcess> process =
        run.Start(run.Arguments("install", cachedToolsId, forSecondProduct, second), {}, [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    const TestRunResult result = BackEndRun::Finish(*process);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains("Step CreatePackageCache failed: ") &&
                result.standardError.contains(payload) && result.standardError.contains("File too large"))
        << result.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(cache), cached) << "the cached files are intact";
    EXPECT_EQ(FilesBelow(second), QStringList()) << "the second installation is rolled back";
    EXPECT_EQ(SnapshotTree(run.installDir), installed);
    EXPECT_EQ(run.Owners(cachedToolsId), QStringList{cachedToolsId + "|" + productId});
    EXPECT_EQ(TemporaryFilesBelow(run.package.Home()), QStringList());
}

} // namespace

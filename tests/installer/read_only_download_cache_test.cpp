// A download cache on a file system mounted read-only: the run is refused
// before anything is written, the user reads that the file system is
// read-only (no rights would help), and once the cache can be written the
// next run installs.
#include "tests/installer/mirror_package.h"
#include "tests/support/read_only_folder.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::Testing {
namespace read_only_download_cache_test {
namespace {

using namespace OfflineProduct;

class ReadOnlyDownloadCache : public MirrorPackage {};

TEST_F(ReadOnlyDownloadCache, IsRefusedNamingTheReadOnlyFileSystem)
{
    RemovePayloadsFromPackage(package);
    const QString cache = QDir(package.Root()).filePath("cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    auto readOnly = std::make_unique<ReadOnlyFolder>(cache);
    if (!readOnly->IsReadOnly() || geteuid() != 0) {
        GTEST_SKIP() << "a read-only mount needs root here";
    }
    const QStringList arguments = InstallArguments() + QStringList{"--download-cache", cache};

    const SilentRunResult refused = runs.Run(arguments);
    EXPECT_NE(refused.exitCode, 0) << Described(refused);
    EXPECT_TRUE(refused.standardError.contains(QString("Not enough permissions to write to the folder '%1'.").arg(cache)))
        << Described(refused);
    EXPECT_TRUE(refused.standardError.contains(
        QString("The folder '%1' lies on a file system that is mounted read-only: nothing can be written there, "
                "whatever the rights.")
            .arg(cache)))
        << Described(refused);
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_TRUE(AwaitSelfRemovals({refused.logFolder}));

    readOnly.reset();
    const SilentRunResult again = runs.Run(arguments);
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(again);
    EXPECT_TRUE(AwaitSelfRemovals({again.logFolder}));
}

} // namespace
} // namespace read_only_download_cache_test
} // namespace ZolvaInstaller::Testing

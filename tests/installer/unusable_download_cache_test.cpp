// A download cache that cannot be used: on a file system mounted read-only,
// or with a file where the folder or one above it should be. The run is
// refused before anything is written, the user reads what is in the way
// (no rights would help), and once it is out of the way the next run
// installs.
#include "tests/installer/mirror_package.h"
#include "tests/support/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace ZolvaInstaller::Testing {
namespace unusable_download_cache_test {
namespace {

using namespace OfflineProduct;

class UnusableDownloadCache : public MirrorPackage {};

TEST_F(UnusableDownloadCache, OnAReadOnlyFileSystemIsRefusedNamingIt)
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

// The user named a file as the cache, or a folder below one.
TEST_F(UnusableDownloadCache, WithAFileInTheWayIsRefusedNamingTheFile)
{
    RemovePayloadsFromPackage(package);
    const QString file = QDir(package.Root()).filePath("cache");
    WriteFileAt(file, "the user's");
    for (const QString& cache : {file, file + "/downloads/zolva"}) {
        SCOPED_TRACE(cache.toStdString());
        const QStringList arguments = InstallArguments() + QStringList{"--download-cache", cache};
        const SilentRunResult refused = runs.Run(arguments);
        EXPECT_NE(refused.exitCode, 0) << Described(refused);
        EXPECT_TRUE(refused.standardError.contains(
            QString("Cannot create the folder '%1'.\n'%2' is a file, not a folder: move it away or name another "
                    "folder.")
                .arg(cache, file)))
            << Described(refused);
        EXPECT_EQ(ReadFile(file), "the user's");
        EXPECT_EQ(Installed(), QStringList());
        EXPECT_TRUE(AwaitSelfRemovals({refused.logFolder}));
    }

    ASSERT_TRUE(QFile::remove(file));
    const SilentRunResult again = runs.Run(InstallArguments() + QStringList{"--download-cache", file});
    EXPECT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(again);
    EXPECT_TRUE(AwaitSelfRemovals({again.logFolder}));
}

} // namespace
} // namespace unusable_download_cache_test
} // namespace ZolvaInstaller::Testing

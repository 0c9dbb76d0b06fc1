// Silent installs that the free disk space check has to stop before anything
// is written: under a file-size limit (the kernel's SIGXFSZ at its default
// would end the installer) and into a location on a volume too small for
// the product.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <signal.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_disk_space_test {
namespace {

using namespace OfflineProduct;

// How the product tells what it needs: declared installation sizes, or none
// at all. Then what its archives take is the least it needs: their own bytes
// while they are still to download, and the files they hold, each in whole
// blocks, when the package carries them (a few tiny files: their archives
// would fit many times, their blocks do not).
// Or large declared sizes: 40 MiB a component, more than a file-size limit
// that the run's other folders stay below.
enum class Sizes { declared, declaredLarge, undeclared, undeclaredInThePackage };

// Each component says it puts `bytes` into the installation folder.
TestPackageDescription Sized(TestPackageDescription description, qint64 bytes = 24 * 1024)
{
    for (TestUnifiedPackage& unified : description.packages) {
        unified.installSize = bytes;
    }
    return description;
}

// The product as it is: no component declares an installation size.
TestPackageDescription Unsized(TestPackageDescription description)
{
    for (const TestUnifiedPackage& unified : description.packages) {
        if (unified.installSize != 0) {
            throw std::logic_error("the product declares an installation size");
        }
    }
    return description;
}

// No size declared anywhere, and a core whose archive alone is larger than
// the small volume (64 KiB that do not compress).
TestPackageDescription UnsizedWithALargeArchive(const QString& serverUrl)
{
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator generator(94);
    for (char& byte : noise) {
        byte = char(generator.bounded(256));
    }
    return Unsized(Description(serverUrl, {{coreId, {TestFile{"data/noise.bin", noise}}}}));
}

class SilentDiskSpace : public ::testing::Test {
protected:
    explicit SilentDiskSpace(Sizes sizes = Sizes::declared)
        : package(sizes == Sizes::declared        ? Sized(Description(server.Url("")))
                  : sizes == Sizes::declaredLarge ? Sized(Description(server.Url("")), qint64(40) << 20)
                  : sizes == Sizes::undeclared    ? UnsizedWithALargeArchive(server.Url(""))
                                                  : Unsized(Description(server.Url("")))),
          runs(package)
    {
        ServePackageFolder(server, package);
        if (sizes != Sizes::undeclaredInThePackage) {
            RemovePayloadsFromPackage(package);
        }
    }

    SilentRunResult Install(const QString& folder) const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, folder));
    }

    // Every start of the back end is logged with its command line.
    static bool BackendRan(const SilentRunResult& run)
    {
        return QString::fromUtf8(ReadFile(run.mainLog)).contains(QRegularExpression("launched '[^']*' with parameters"));
    }

    // Every file below `folder` whose name is that of a space reservation.
    static QStringList ReservationsBelow(const QString& folder)
    {
        QStringList found;
        QDirIterator files(folder, {"tmp.*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            found << files.next();
        }
        return found;
    }

    HttpTestServer server;
    TestPackage package;
    SilentInstallerRuns runs;
};

class SilentDiskSpaceOnASmallVolume : public SilentDiskSpace, public ::testing::WithParamInterface<Sizes> {
protected:
    SilentDiskSpaceOnASmallVolume() : SilentDiskSpace(GetParam()) {}
};

class SilentDiskSpaceOfALargeProduct : public SilentDiskSpace {
protected:
    SilentDiskSpaceOfALargeProduct() : SilentDiskSpace(Sizes::declaredLarge) {}
};

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + (run.crashed ? " (crashed)" : "") + "\n" +
            run.standardOutput + run.standardError + "\nlog: " + run.mainLog)
        .toStdString();
}

TEST_F(SilentDiskSpace, AFileSizeLimitBelowTheReservationIsReportedAsAQuota)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    // The space reserved for the logs alone is larger than this.
    runs.LimitFileSize(1 << 20);
    const SilentRunResult run = Install(installDir);
    ASSERT_FALSE(run.crashed) << Describe(run);
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(run.exitCode));
    EXPECT_TRUE(run.standardError.contains("a disk quota or file size limit applies")) << Describe(run);
    EXPECT_FALSE(BackendRan(run)) << Describe(run);
    EXPECT_EQ(ReservationsBelow(package.Root()), QStringList());
    EXPECT_TRUE(QDir(installDir).isEmpty()) << "nothing installed";
}

// A tmpfs keeps exact free figures, so no test file is written there; a
// file-size limit below what goes onto it is still refused as a quota before
// the back end runs, while the package's volume (the logs, caches) needs less
// than the limit and passes.
TEST_F(SilentDiskSpaceOfALargeProduct, AFileSizeLimitBelowWhatGoesOntoATmpfsIsReportedAsAQuota)
{
    // A size limit only: nothing is written to it.
    const SmallTmpfs tmpfs(1024 * 1024);
    if (!tmpfs.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString installDir = QDir(tmpfs.Path()).filePath("studio");
    runs.LimitFileSize(qint64(96) << 20);
    const SilentRunResult run = Install(installDir);
    ASSERT_FALSE(run.crashed) << Describe(run);
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardError.contains("a disk quota or file size limit applies")) << Describe(run);
    EXPECT_EQ(QString::fromUtf8(ReadFile(run.mainLog)).count(QRegularExpression("Cannot reserve [0-9.]+ MB in " +
                                                                     QRegularExpression::escape(tmpfs.Path()))),
              1)
        << Describe(run);
    EXPECT_FALSE(BackendRan(run)) << Describe(run);
    EXPECT_TRUE(QDir(tmpfs.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "nothing written, and the folder the run made is gone";
}

// The installation folder does not exist: the run makes it, and takes it
// away again when the check refuses the volume. A folder the user made
// stays.
TEST_P(SilentDiskSpaceOnASmallVolume, ALocationOnAVolumeTooSmallIsRefusedBeforeTheBackEndRuns)
{
    const SmallTmpfs small(16);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    for (const bool userMadeIt : {false, true}) {
        SCOPED_TRACE(userMadeIt ? "the folder exists" : "the folder is missing");
        const QString installDir = QDir(small.Path()).filePath("studio/2024");
        if (userMadeIt) {
            ASSERT_TRUE(QDir().mkpath(installDir));
        }
        const SilentRunResult run = Install(installDir);
        ASSERT_FALSE(run.crashed) << Describe(run);
        EXPECT_NE(run.exitCode, 0) << Describe(run);
        // The volume's folder, what it has and what it needs.
        EXPECT_TRUE(run.standardError.contains(QRegularExpression(
            "Drive " + QRegularExpression::escape(small.Path()) +
            " has [0-9.]+ KB available, but the installation needs [0-9.]+ KB")))
            << Describe(run);
        EXPECT_FALSE(BackendRan(run)) << Describe(run);
        EXPECT_EQ(FilesBelow(small.Path()), QStringList()) << "nothing written and no reservation left";
        if (userMadeIt) {
            EXPECT_TRUE(QFileInfo(installDir).isDir()) << "the user's folder stays";
            EXPECT_TRUE(QDir(installDir).isEmpty());
        } else {
            EXPECT_TRUE(QDir(small.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                << "the folders the run made are gone: "
                << QDir(small.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
        }
    }
}

// A download cache on a volume that holds the bytes of what the run puts
// there (the payloads, the manifests and their signatures: 17 KB) but not a
// block for each of those small files, or not for the records of the
// folders the run makes there: refused before anything is fetched. On a
// volume with room for all of those blocks the install completes.
TEST_F(SilentDiskSpace, ADownloadCacheIsCountedInTheBlocksItsFilesTake)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    const auto install = [&](const SmallTmpfs& volume) {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, installDir) +
                        QStringList{"--download-cache", QDir(volume.Path()).filePath("cache")});
    };
    for (const int kibibytes : {24, 60}) {
        SCOPED_TRACE(std::to_string(kibibytes) + " KiB");
        const SmallTmpfs small(kibibytes);
        if (!small.IsMounted()) {
            GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
        }
        const SilentRunResult run = install(small);
        ASSERT_FALSE(run.crashed) << Describe(run);
        EXPECT_NE(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(run.standardError.contains(
            QRegularExpression("Drive " + QRegularExpression::escape(small.Path()) +
                               " has [0-9.]+ KB available, but the installation needs [0-9.]+ KB")))
            << Describe(run);
        EXPECT_FALSE(BackendRan(run)) << Describe(run);
        EXPECT_EQ(FilesBelow(small.Path()), QStringList()) << "nothing fetched and no reservation left";
        EXPECT_EQ(FilesBelow(installDir), QStringList());
    }
    // 16 blocks: 11 files, the records of the four package folders and the
    // cache's own.
    const SmallTmpfs roomy(64);
    const SilentRunResult run = install(roomy);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}))
        << Describe(run);
}

// The download cache was emptied after the install (its volume now has room
// for two blocks): a repair downloads every archive into it again, with the
// manifests and the records of the folders it makes there. Refused before
// any back end, nothing left there; with room for them the repair completes.
TEST_F(SilentDiskSpace, ARepairIntoAnEmptiedDownloadCacheIsCountedInTheBlocksItsFilesTake)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    SmallTmpfs volume(64);
    if (!volume.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString cache = QDir(volume.Path()).filePath("cache");
    const QStringList cacheArguments{"--download-cache", cache};
    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir) + cacheArguments);
    ASSERT_EQ(install.exitCode, 0) << Describe(install);
    ASSERT_TRUE(QDir(cache).removeRecursively());
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const QByteArray mountPoint = QFile::encodeName(volume.Path());
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT, "size=8k"), 0) << std::strerror(errno);

    const SilentRunResult refused = runs.Run(runs.ActionArguments("repair", productId, productVersion) + cacheArguments);
    ASSERT_FALSE(refused.crashed) << Describe(refused);
    EXPECT_NE(refused.exitCode, 0) << Describe(refused);
    EXPECT_TRUE(refused.standardError.contains(
        QRegularExpression("Drive " + QRegularExpression::escape(volume.Path()) +
                           " has [0-9.]+ KB available, but the installation needs [0-9.]+ KB")))
        << Describe(refused);
    EXPECT_FALSE(BackendRan(refused)) << Describe(refused);
    EXPECT_EQ(FilesBelow(volume.Path()), QStringList()) << "nothing fetched and no reservation left";

    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT, "size=64k"), 0) << std::strerror(errno);
    const SilentRunResult repair = runs.Run(runs.ActionArguments("repair", productId, productVersion) + cacheArguments);
    EXPECT_EQ(repair.exitCode, 0) << Describe(repair);
    EXPECT_TRUE(QFileInfo(deleted).isFile()) << Describe(repair);
}

// The download cache's volume fills up after the space check passed (another
// program writes there) while the run copies the package's manifests into
// the cache: the run names the copy and the reason, blames no checksum, and
// once there is room again the same install completes.
TEST_F(SilentDiskSpace, ACopyOntoAVolumeThatFilledUpAfterTheCheckIsToldAsSuch)
{
    const SmallTmpfs small(256);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString installDir = QDir(package.Root()).filePath("install");
    const QString cache = QDir(small.Path()).filePath("cache");
    const QStringList arguments =
        runs.ActionArguments("install", productId, productVersion, installDir) + QStringList{"--download-cache", cache};
    const QString copy = QDir(cache).filePath(docsId + ",v=1.0/manifest.json");
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_PATH", copy);
    environment.insert("ZOLVA_FAULT_COPY", "1");
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(*installer)) << "the run never copied the manifest";

    const QString filler = QDir(small.Path()).filePath("filler");
    {
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (file.write(block) == block.size() && file.flush()) {
        }
    }
    ::kill(static_cast<pid_t>(installer->processId()), SIGCONT);
    const SilentRunResult run = SilentInstallerRuns::Finish(*installer, logs);

    ASSERT_FALSE(run.crashed) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(run.standardError.contains(
        QString("The package's file '%1' could not be copied to '%2' in the download cache: ")
            .arg(QDir(package.PackageFolder()).filePath(docsId + ",v=1.0/manifest.json"), copy)))
        << Describe(run);
    EXPECT_TRUE(run.standardError.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << Describe(run);
    EXPECT_FALSE(run.standardError.contains("Checksum of file")) << Describe(run);
    EXPECT_FALSE(run.standardError.contains("Integrity check failed")) << Describe(run);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList()) << Describe(run);

    ASSERT_TRUE(QFile::remove(filler));
    const SilentRunResult again = runs.Run(arguments);
    EXPECT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}))
        << Describe(again);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SilentDiskSpaceOnASmallVolume,
                         ::testing::Values(Sizes::declared, Sizes::undeclared, Sizes::undeclaredInThePackage),
                         [](const ::testing::TestParamInfo<Sizes>& info) {
                             switch (info.param) {
                             case Sizes::declared:
                             case Sizes::declaredLarge:
                                 return "Declared";
                             case Sizes::undeclared:
                                 return "UndeclaredArchivesCount";
                             case Sizes::undeclaredInThePackage:
                                 break;
                             }
                             return "UndeclaredFilesInThePackageCountInWholeBlocks";
                         });

} // namespace
} // namespace silent_disk_space_test
} // namespace ZolvaInstaller::Testing

// Silent installs that the free disk space check has to stop before anything
// is written: under a file-size limit (the kernel's SIGXFSZ at its default
// would end the installer) and into a location on a volume too small for
// the product.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_disk_space_test {
namespace {

using namespace OfflineProduct;

class SilentDiskSpace : public ::testing::Test {
protected:
    SilentDiskSpace()
    {
        ServePackageFolder(server, package);
        RemovePayloadsFromPackage(package);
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

    // Each component says it puts 24 KiB into the installation folder.
    static TestPackageDescription Sized(TestPackageDescription description)
    {
        for (TestUnifiedPackage& unified : description.packages) {
            unified.installSize = 24 * 1024;
        }
        return description;
    }

    HttpTestServer server;
    TestPackage package{Sized(Description(server.Url("")))};
    SilentInstallerRuns runs{package};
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

TEST_F(SilentDiskSpace, ALocationOnAVolumeTooSmallIsRefusedBeforeTheBackEndRuns)
{
    const SmallTmpfs small(16);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString installDir = QDir(small.Path()).filePath("studio");
    const SilentRunResult run = Install(installDir);
    ASSERT_FALSE(run.crashed) << Describe(run);
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    // The volume's folder, what it has and what it needs.
    EXPECT_TRUE(run.standardError.contains(
        QRegularExpression("Drive " + QRegularExpression::escape(small.Path()) + " has [0-9.]+ KB available, but "
                           "the installation needs [0-9.]+ KB")))
        << Describe(run);
    EXPECT_FALSE(BackendRan(run)) << Describe(run);
    EXPECT_EQ(FilesBelow(small.Path()), QStringList()) << "nothing written and no reservation left";
}

} // namespace
} // namespace silent_disk_space_test
} // namespace ZolvaInstaller::Testing

// A package's checker where both the temporary folder and the package
// folder are on file systems mounted "noexec" (a package on a removable
// disk, a hardened /tmp): it cannot run where it lies, and neither folder
// can hold a private copy that starts. The checked copy is made in memory
// instead, and the checker runs and decides as anywhere else. The package
// folder is only read.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/no_programs_in.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace programs_where_folders_run_none_test {
namespace {

using namespace OfflineProduct;

struct ProgramCase {
    const char* name;
    // The checker's file has its execute permission.
    bool executable;
};

// The product whose core's checker writes "ran" into `mark`.
TestPackageDescription Checker(const QString& serverUrl, const QString& mark, bool executable)
{
    TestPackageDescription description =
        WithCoreChecker(serverUrl, QString("echo ran > '%1'\nexit 0\n").arg(mark).toUtf8());
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestPayload& payload : unit.payloads) {
            payload.executable = executable || payload.fileName != "check.sh";
        }
    }
    return description;
}

class ProgramsWhereFoldersRunNone : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting file systems needs root";
        }
    }
};

TEST_P(ProgramsWhereFoldersRunNone, RunFromTheirCheckedCopyInMemory)
{
    const ProgramCase& program = GetParam();
    TempTree outside;
    const QString mark = outside.Join("ran");
    HttpTestServer server;
    TestPackage package(Checker(server.Url(""), mark, program.executable));
    const SmallTmpfs temporary(64 * 1024, MS_NOEXEC);
    const NoProgramsIn packageFolder(package.PackageFolder());
    ASSERT_TRUE(temporary.IsMounted() && packageFolder.IsMounted());
    // Taken on the mount: what the snapshot reads of the modes (whether this
    // user may run a file) is the mount's.
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());

    SilentInstallerRuns runs(package);
    QProcessEnvironment environment = runs.Environment();
    environment.insert("TMPDIR", temporary.Path());
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment);

    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(ReadFile(mark), "ran\n") << Described(install);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the package folder is only read";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, ProgramsWhereFoldersRunNone,
    // With its execute permission, the file system refuses what its mode allows.
    ::testing::Values(ProgramCase{"ACheckerWithoutItsExecutePermission", false},
                      ProgramCase{"ACheckerWithItsExecutePermission", true}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace programs_where_folders_run_none_test
} // namespace ZolvaInstaller::Testing

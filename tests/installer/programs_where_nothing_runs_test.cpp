// A package's programs (a checker, a post-install program) where the
// temporary folder, the package folder and the download cache all lie on
// file systems mounted "noexec". A program whose file is there runs from a
// checked copy in memory. Where the system refuses runnable memory files as
// well (vm.memfd_noexec=2, set here for a pid namespace of the run's own),
// nothing can run: the run fails, and says why and what the user can do
// (TMPDIR), naming the package's file, not only that the program "could not
// be started".
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/no_programs_in.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <ostream>

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace programs_where_nothing_runs_test {
namespace {

using namespace OfflineProduct;

struct ProgramCase {
    const char* name;
    // The product, whose program writes "ran" into the file it is given.
    TestPackageDescription (*product)(const QString& serverUrl, const QString& mark);
    // The program's file as the manifest names it.
    const char* fileName;
    // What the user reads names that file (the product's checker is told
    // as the product's).
    bool toldByName;
};

void PrintTo(const ProgramCase& program, std::ostream* out)
{
    *out << program.name;
}

// Without its execute permission, as a download arrives: it runs from a copy.
TestPackageDescription WithoutExecutePermission(TestPackageDescription description, const QString& fileName)
{
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestPayload& payload : unit.payloads) {
            payload.executable = payload.fileName != fileName;
        }
    }
    return description;
}

TestPackageDescription Checker(const QString& serverUrl, const QString& mark)
{
    return WithoutExecutePermission(WithCoreChecker(serverUrl, QString("echo ran > '%1'\nexit 0\n").arg(mark).toUtf8()),
                                    "check.sh");
}

TestPackageDescription PostInstallProgram(const QString& serverUrl, const QString& mark)
{
    return WithoutExecutePermission(
        WithCorePostInstallProgram(serverUrl, "setup.sh", QString("echo ran > '%1'\nexit 0\n").arg(mark).toUtf8()),
        "setup.sh");
}

class ProgramsWhereNothingRuns : public ::testing::TestWithParam<ProgramCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "mounting file systems needs root";
        }
        ASSERT_TRUE(temporary.IsMounted() && packageFolder.IsMounted() && home.IsMounted());
        environment.insert("TMPDIR", temporary.Path());
    }

    // Where a run's programs cannot run from memory either: a pid namespace
    // of its own whose memory files may not be made runnable.
    void RefuseRunnableMemoryFiles()
    {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        if (unshare.isEmpty()) {
            GTEST_SKIP() << "unshare is needed for a pid namespace";
        }
        runs.RunUnder({unshare, "--pid", "--fork", "--mount-proc", "/bin/sh", "-c",
                       "echo 2 > /proc/sys/vm/memfd_noexec && \"$@\"", "sh"});
    }

    SilentRunResult Install() const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment);
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    TempTree outside;
    const QString mark = outside.Join("ran");
    HttpTestServer server;
    TestPackage package{GetParam().product(server.Url(""), mark)};
    const QString programFile = QDir(package.PackageFolder()).filePath(GetParam().fileName);
    const QString installDir = QDir(package.Root()).filePath("install");
    const SmallTmpfs temporary{64 * 1024, MS_NOEXEC};
    const NoProgramsIn packageFolder{package.PackageFolder()};
    // The installer's own folders: its download cache among them.
    const NoProgramsIn home{QDir(package.Root()).filePath("home")};
    SilentInstallerRuns runs{package};
    QProcessEnvironment environment = runs.Environment();
};

TEST_P(ProgramsWhereNothingRuns, AProgramRunsFromItsCheckedCopyInMemory)
{
    const SilentRunResult install = Install();

    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(ReadFile(mark), "ran\n") << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
}

TEST_P(ProgramsWhereNothingRuns, WhereMemoryFilesMayNotRunEitherTheRunSaysWhyAndWhatToDo)
{
    RefuseRunnableMemoryFiles();
    const SilentRunResult install = Install();

    EXPECT_NE(install.exitCode, 0) << Described(install);
    EXPECT_FALSE(QFile::exists(mark)) << Described(install);
    EXPECT_EQ(Installed(), QStringList());
    // What the user reads names the program as the package has it, why it
    // cannot run and what to do.
    const QString told = install.standardOutput + install.standardError;
    const QString why = QString("its checked copy had to be made where no program may run: no folder at hand runs "
                                "programs (the temporary folder is '%1'), and this system refuses runnable memory "
                                "files (Permission denied). Set TMPDIR to a folder whose file system runs programs "
                                "(one not mounted \"noexec\") and run the installer again")
                            .arg(temporary.Path());
    EXPECT_TRUE(told.contains(why)) << Described(install);
    if (GetParam().toldByName) {
        EXPECT_TRUE(told.contains(QFileInfo(programFile).fileName())) << Described(install);
    }
    // The log told it when the copy was made.
    const QString logs = InstallerLogTexts({install.logFolder}).join('\n') + BackEndLogText(install.logFolder);
    EXPECT_TRUE(
        logs.contains("No copy of the program that may run can be made: the folders '" + temporary.Path() + "'"))
        << logs.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramsWhereNothingRuns,
    ::testing::Values(ProgramCase{"ACheckerWithoutItsExecutePermission", Checker, "check.sh", false},
                      ProgramCase{"APostInstallProgramWithoutItsExecutePermission", PostInstallProgram, "setup.sh",
                                  true}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace programs_where_nothing_runs_test
} // namespace ZolvaInstaller::Testing

// Installation folders sent without an installation-folder id, by the real
// program: each folder is its own, a repair and a removal find it again, and
// a folder recorded for an id still refuses another folder for that id.
#include "tests/stowkeeper/backend_run_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

// The ids are also sort keys: "zolva.folders.libraries" comes before "zolva.folders.tools", so
// expected lists of registrations name the libraries first.
const QString toolsId = "zolva.folders.tools";
const QString librariesId = "zolva.folders.libraries";

// Each test gets its own back-end run with a package of two components, and two folder paths below
// that package's root. The paths are only computed here, so a folder exists on disk only once an
// install has made it.
class InstallDirWithoutIdTest : public ::testing::Test {
protected:
    // An install of the component into the folder, with the id when one is
    // given (none: the option is not sent at all).
    TestRunResult Install(const QString& id, const QString& folder, const QString& folderId) const
    {
        // CommandLine already sets the folder. SetInstallDir is called a second time just to
        // attach the id, so an empty folderId leaves the arguments without one.
        Core::CommandLine::StowkeeperCommandLineBuilder builder = run.package.CommandLine("install", id, folder);
        if (!folderId.isEmpty()) {
            builder.SetInstallDir(folder, folderId);
        }
        return run.RunArguments(builder.GetArguments(false));
    }

    // The folder each registration names, as "component id|folder path".
    QStringList RegisteredFolders() const
    {
        // Only owner rows with a product count, and the inner joins drop an owner whose component
        // or folder record is missing. A registration that lost its folder therefore shows up as a
        // missing line, not as an empty path.
        return SqliteRows(RunDatabaseFile(run.package),
                          "SELECT c.id, d.path FROM component_owner o JOIN component c ON c.record_id = o.component "
                          "JOIN install_dir d ON d.record_id = o.install_dir WHERE o.product IS NOT NULL ORDER BY "
                          "c.id");
    }

    // This must stay declared before the two paths: members are initialized in declaration order,
    // and both paths read run.package.Root().
    BackEndRun run{ProductWith({ZipComponent(toolsId, toolFiles), ZipComponent(librariesId, libraryFiles)})};
    const QString first = QDir(run.package.Root()).filePath("first");
    const QString second = QDir(run.package.Root()).filePath("second");
};

// One row of the table below. An empty folder id means that the option is not sent, and
// librariesExitCode also picks which half of the test body applies.
struct FolderCase {
    const char* name;
    QString toolsFolderId;
    QString librariesFolderId;
    bool sameFolder; // the libraries go into the tools' folder
    int librariesExitCode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class InstallDirIdCaseTest : public InstallDirWithoutIdTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(InstallDirIdCaseTest, EachComponentIsRecordedWithTheFolderItWentTo)
{
    const FolderCase& c = GetParam();
    const QString librariesFolder = c.sameFolder ? first : second;
    // The tools go first in every row and must succeed, because what the second run may do depends
    // on the folder record this one leaves.
    const TestRunResult tools = Install(toolsId, first, c.toolsFolderId);
    ASSERT_EQ(tools.exitCode, 0) << tools.standardError.toStdString();
    const TestRunResult libraries = Install(librariesId, librariesFolder, c.librariesFolderId);
    EXPECT_EQ(libraries.exitCode, c.librariesExitCode) << libraries.standardError.toStdString();

    if (c.librariesExitCode == 0) {
        EXPECT_EQ(RegisteredFolders(), (QStringList{librariesId + "|" + librariesFolder, toolsId + "|" + first}));
        // With a shared folder the second install has to add its files beside the first one's;
        // with two folders neither may hold the other's files.
        EXPECT_EQ(FilesBelow(first), Names(c.sameFolder ? toolFiles + libraryFiles : toolFiles));
        if (!c.sameFolder) {
            EXPECT_EQ(FilesBelow(second), Names(libraryFiles));
        }
    } else {
        // The whole message is compared, including its spelling. The three values are the id, the
        // folder recorded for it and the folder just sent, in that order.
        EXPECT_EQ(WithoutLogFileLine(libraries.standardError),
                  QString("Error: <PackageProcessor> Database contains record with InstallDirId '%1' and InstalDir "
                          "'%2', but InstallDir in database is not same as InstallDir in command line '%3'.\n")
                      .arg(c.librariesFolderId, first, second));
        // The refusal has to come before any change: only the tools stay registered, and the
        // second folder was never created.
        EXPECT_EQ(RegisteredFolders(), QStringList{toolsId + "|" + first});
        EXPECT_FALSE(IsPresent(second));
    }
}

// Only the last row is refused, since it sends one id with two paths. NoIdThenIdInTheSameFolder
// sends a path first without an id and then with one, and both installs must succeed.
INSTANTIATE_TEST_SUITE_P(
    Folders, InstallDirIdCaseTest,
    ::testing::Values(FolderCase{"NoIdsTwoFolders", "", "", false, 0}, FolderCase{"NoIdsOneFolder", "", "", true, 0},
                      FolderCase{"IdThenNoIdElsewhere", "zolva.dir.first", "", false, 0},
                      FolderCase{"NoIdThenIdElsewhere", "", "zolva.dir.second", false, 0},
                      FolderCase{"NoIdThenIdInTheSameFolder", "", "zolva.dir.first", true, 0},
                      FolderCase{"SameIdElsewhereIsRefused", "zolva.dir.first", "zolva.dir.first", false, 1}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// Repair and removal of packages installed without folder ids find their
// own folders.
TEST_F(InstallDirWithoutIdTest, RepairAndRemoveWorkInTheFolderOfTheirPackage)
{
    ASSERT_EQ(Install(toolsId, first, "").exitCode, 0);
    ASSERT_EQ(Install(librariesId, second, "").exitCode, 0);
    // Taken before the repair, so that the later comparison shows any change the libraries' repair
    // makes in the tools' folder.
    const TreeSnapshot tools = SnapshotTree(first);

    ASSERT_TRUE(QFile::remove(QDir(second).filePath("lib/libtwo.so")));
    // The test names no folder here; the repair has to reach the second folder through what the
    // install recorded.
    const TestRunResult repair = run.Run("repair", librariesId);
    ASSERT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(ReadFile(QDir(second).filePath("lib/libtwo.so")), QByteArray("two"));
    EXPECT_EQ(SnapshotTree(first), tools);

    const TestRunResult remove = run.Run("remove", toolsId);
    ASSERT_EQ(remove.exitCode, 0) << remove.standardError.toStdString();
    EXPECT_EQ(FilesBelow(first), QStringList());
    EXPECT_EQ(FilesBelow(second), Names(libraryFiles));
    // Removing the tools may delete only their own folder record. Were the two folders without ids
    // recorded as one, this row or the libraries' files would be affected.
    EXPECT_EQ(RegisteredFolders(), QStringList{librariesId + "|" + second});

    const TestRunResult removeLibraries = run.Run("remove", librariesId);
    ASSERT_EQ(removeLibraries.exitCode, 0) << removeLibraries.standardError.toStdString();
    EXPECT_EQ(FilesBelow(second), QStringList());
    // The folder records go with the last component that uses them, even though they have no id to
    // be found by.
    EXPECT_EQ(run.AllRows("install_dir"), QStringList());
}

} // namespace

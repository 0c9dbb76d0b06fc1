// A run whose action went through but whose session or shared manifest
// could not be saved at its end: the real program, a real failed save (the
// package's own post-install action puts a folder where the file goes, as
// anything else on the machine could), and what the user is left with.
#include "core/core_constants.h"
#include "tests/stowkeeper/backend_run_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace failed_end_of_run_save_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString toolsId = "zolva.saves.tools";
const QString sessionId = "zolva.saves.session";
const QString closingLineFailed = "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 1 <<<";

// Where the runs keep the two files, in the variables of the run (the
// package's action is given them before the package is written) and on disk.
const QString sessionFileName = sessionId + ",v=1.0.json";
// Sessions stay in the user's data folder, whatever the log folder.
const QString sessionFolderBelowHome = "/.local/share/zolva/sessions/";
QString SessionFileInRun()
{
    return QString("[%1]").arg(Core::userHomeVariableName) + sessionFolderBelowHome + sessionFileName;
}
QString SharedManifestInRun()
{
    const auto role = geteuid() == 0 ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser;
    return QFileInfo(TestPackage::DatabaseLocation(role)).path() + "/shared.json";
}
QString SessionFile(const TestPackage& package)
{
    return package.Home() + sessionFolderBelowHome + sessionFileName;
}
QString SharedManifest(const TestPackage& package)
{
    return QDir(QFileInfo(RunDatabaseFile(package)).absolutePath()).filePath("shared.json");
}

// The tools, with a post-install action (a repair runs it too) that, the
// first time only (a mark beside the first path says it ran), replaces each
// path it is given by a folder that is not empty.
TestPackageDescription ToolsThatBlock(const QStringList& paths)
{
    TestUnifiedPackage tools = ZipComponent(toolsId, toolFiles);
    tools.payloads << TestPayload::Script("block.sh",
                                          "done=\"$1.done\"; [ -e \"$done\" ] && exit 0; : > \"$done\" || exit 1\n"
                                          "for p in \"$@\"; do rm -rf \"$p\" && mkdir -p \"$p/in-the-way\" "
                                          "|| exit 1; done\n");
    TestCustomAction block;
    block.id = "block.saves";
    block.fileName = "[Payload]/block.sh";
    block.executionType = "post-install";
    block.parameters = paths;
    tools.customActions = {block};
    return ProductWith({tools});
}

struct BlockedSaveCase {
    const char* name;
    bool blockSession;
    bool blockShared;
};

void PrintTo(const BlockedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedEndOfRunSaveTest : public ::testing::TestWithParam<BlockedSaveCase> {};

// The installation stays as the action left it (files in place, package
// registered): the action is done and cannot be taken back at this point.
// Only the outcome tells the truth: exit 1, the failed saves on standard
// error, the closing line with 1. Once the obstacle is gone, a repair
// completes and writes both files.
TEST_P(FailedEndOfRunSaveTest, FailsTheRunAndKeepsTheInstallation)
{
    const BlockedSaveCase& c = GetParam();
    QStringList inRun;
    if (c.blockSession) {
        inRun << SessionFileInRun();
    }
    if (c.blockShared) {
        inRun << SharedManifestInRun();
    }
    const BackEndRun run(ToolsThatBlock(inRun));
    QStringList blocked;
    QStringList failures;
    if (c.blockSession) {
        blocked << SessionFile(run.package);
        failures << QString("Failed to save session manifest '%1'.").arg(SessionFile(run.package));
    }
    if (c.blockShared) {
        blocked << SharedManifest(run.package);
        failures << QString("Failed to save shared manifest '%1'.").arg(SharedManifest(run.package));
    }

    const auto withSession = [](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
        builder.SetSession(sessionId);
    };
    const TestRunResult install = run.Run("install", toolsId, withSession);
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_EQ(WithoutLogFileLine(install.standardError), "Error: " + failures.join(' ') + "\n");
    EXPECT_EQ(run.LastClosingLine(), closingLineFailed);
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles));
    EXPECT_EQ(run.Owners(toolsId), QStringList{toolsId + "|" + productId});
    for (const QString& path : blocked) {
        EXPECT_TRUE(QFileInfo(QDir(path).filePath("in-the-way")).isDir()) << path.toStdString();
    }

    for (const QString& path : blocked) {
        ASSERT_TRUE(QDir(path).removeRecursively());
    }
    ASSERT_TRUE(QFile::remove(QDir(run.installDir).filePath("share/readme.txt")));
    const TestRunResult repair = run.Run("repair", toolsId, withSession);
    EXPECT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(run.LastClosingLine(), closingLineOk);
    EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles));
    EXPECT_TRUE(QFileInfo(SessionFile(run.package)).isFile());
    EXPECT_TRUE(QFileInfo(SharedManifest(run.package)).isFile());
}

INSTANTIATE_TEST_SUITE_P(Saves, FailedEndOfRunSaveTest,
                         ::testing::Values(BlockedSaveCase{"SessionManifest", true, false},
                                           BlockedSaveCase{"SharedManifest", false, true},
                                           BlockedSaveCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<BlockedSaveCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

}  // namespace failed_end_of_run_save_test

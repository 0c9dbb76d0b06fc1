// Names the back end refuses before it writes anything: archive entries and
// installation folders whose names hold control characters (a line break
// would split the one-path-a-line lists the installation keeps) and entries
// whose names are not UTF-8.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString namedToolsId = "zolva.names.tools";

struct RefusedEntries {
    const char* name;
    QList<TestFile> files;
    QString message;
};

class RefusedEntryNames : public ::testing::TestWithParam<RefusedEntries> {};

TEST_P(RefusedEntryNames, AreRefusedAndTheFolderIsUnchanged)
{
    TestUnifiedPackage tools;
    tools.id = namedToolsId;
    tools.version = "1.0";
    tools.type = "tgz";
    tools.payloads = {TestPayload::Tgz(namedToolsId + ".tgz", GetParam().files)};
    const BackEndRun run(ProductWith({tools}));
    // The user's own file, which a split list would name for removal.
    WriteFileAt(QDir(run.installDir).filePath("keep.txt"), "the user's");
    const TreeSnapshot before = SnapshotTree(run.installDir);

    const TestRunResult install = run.Run("install", namedToolsId);
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_TRUE(install.standardError.contains(GetParam().message)) << install.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(run.installDir), before);
    EXPECT_EQ(run.Owners(namedToolsId), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedEntryNames,
    ::testing::Values(
        RefusedEntries{"LineBreak",
                       {{"bin/tool", "tool", true}, {"x\nkeep.txt", "the package's"}},
                       "The archive is malformed: the name of its entry 'x\\nkeep.txt' holds a control character"},
        RefusedEntries{"CarriageReturn", {{"a\rb", "x"}}, "'a\\rb' holds a control character"},
        RefusedEntries{"Escape", {{"a\x1b[2Jb", "x"}}, "'a\\x1b[2Jb' holds a control character"},
        RefusedEntries{"Latin1",
                       {{.name = "cafe1", .content = "first", .rawName = "caf\xe9"},
                        {.name = "cafe2", .content = "second", .rawName = "caf\xe8"}},
                       "The name of the archive entry 'caf\\xe9' is not valid UTF-8"}),
    [](const ::testing::TestParamInfo<RefusedEntries>& info) { return std::string(info.param.name); });

TEST(RefusedInstallationFolder, WithALineBreakNothingIsWritten)
{
    const BackEndRun run(ProductWith({ZipComponent(namedToolsId, toolFiles)}));
    const QString folder = QDir(run.package.Root()).filePath("Apps\nold/x");
    const TestRunResult install = run.Run("install", namedToolsId, {}, folder);
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_TRUE(install.standardError.contains("Invalid installation folder '" +
                                               QDir(run.package.Root()).filePath("Apps\\nold/x") +
                                               "': its name holds a control character"))
        << install.standardError.toStdString();
    EXPECT_FALSE(IsPresent(QDir(run.package.Root()).filePath("Apps\nold")));
    EXPECT_EQ(run.Owners(namedToolsId), QStringList());
}

}  // namespace

namespace {

// A folder whose name holds brackets is a name, not a template: the back end
// installs into it, registers it as written and removes from it.
TEST(BracketedInstallationFolder, IsInstalledRegisteredAndRemovedAsWritten)
{
    for (const QString name : {"Apps[HostArchitecture]/x", "Apps [old]/x", "Apps[InstallDir]/x"}) {
        SCOPED_TRACE(name.toStdString());
        const BackEndRun run(ProductWith({ZipComponent(namedToolsId, toolFiles)}));
        const QString folder = QDir(run.package.Root()).filePath(name);
        const TestRunResult install = run.Run("install", namedToolsId, {}, folder);
        ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
        EXPECT_EQ(FilesBelow(folder), Names(toolFiles));
        EXPECT_EQ(SqliteRows(RunDatabaseFile(run.package),
                             "SELECT d.path FROM component_owner o JOIN install_dir d ON d.record_id = o.install_dir"),
                  QStringList{folder});
        const TestRunResult remove = run.Run("remove", namedToolsId);
        ASSERT_EQ(remove.exitCode, 0) << remove.standardError.toStdString();
        EXPECT_EQ(FilesBelow(folder), QStringList());
        EXPECT_EQ(run.Owners(namedToolsId), QStringList());
    }
}

}  // namespace

namespace {

// A sub-folder the user replaced by a link to a folder elsewhere: one repair
// puts the folder back with everything the installation listed in it, and
// leaves what the link led to alone, whatever the kind of package.
TEST(RepairUnderALinkedFolder, OneRepairRestoresEveryListedFile)
{
    for (const QString type : {"zip", "tgz", "cup"}) {
        SCOPED_TRACE(type.toStdString());
        const BackEndRun run(ProductWith({ComponentOfType(namedToolsId, type, toolFiles)}));
        ASSERT_EQ(run.Run("install", namedToolsId).exitCode, 0);
        TempTree elsewhere;
        elsewhere.WriteFile("unrelated.txt", "not the package's");
        const QString share = QDir(run.installDir).filePath("share");
        ASSERT_TRUE(QDir(share).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere.Path(), share));
        const TreeSnapshot outside = SnapshotTree(elsewhere.Path());

        const TestRunResult repair = run.Run("repair", namedToolsId);
        ASSERT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
        EXPECT_FALSE(QFileInfo(share).isSymLink());
        EXPECT_EQ(FilesBelow(run.installDir), Names(toolFiles));
        EXPECT_EQ(ReadFile(QDir(share).filePath("readme.txt")), "read me\n");
        EXPECT_EQ(SnapshotTree(elsewhere.Path()), outside);
    }
}

}  // namespace

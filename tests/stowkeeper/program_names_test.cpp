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
                       {{"cafe1", "first", false, true, true, "caf\xe9"},
                        {"cafe2", "second", false, true, true, "caf\xe8"}},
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

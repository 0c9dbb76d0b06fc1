// A repair by the real back end puts back what changed at the installed
// entries besides their content: the modes of files and folders as they were
// installed, and a file where a folder or a link took its place. Each damage
// on each kind of package (tgz, zip, cup): after the repair the tree is the
// installed one, content and modes, and the registration is unchanged.
#include "tests/stowkeeper/backend_run_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace repair_restores_modes_test {

const QString componentId = "zolva.modes.component";

const QList<TestFile> files = {{"bin/tool", "#!/bin/sh\necho tool\n", true},
                               {"share/readme.txt", "read me\n", false},
                               {"share/doc/guide.txt", "a guide\n", false}};

void ChangeMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

struct Damage {
    const char* name;
    std::function<void(const QDir& folder)> apply;
};

const Damage damages[] = {
    {"FileWithoutAnyMode", [](const QDir& folder) { ChangeMode(folder.filePath("share/readme.txt"), 0); }},
    {"FileOnlyForItsOwner", [](const QDir& folder) { ChangeMode(folder.filePath("share/readme.txt"), 0600); }},
    {"ProgramWithoutExecuteBits", [](const QDir& folder) { ChangeMode(folder.filePath("bin/tool"), 0644); }},
    {"FileWithExecuteBits", [](const QDir& folder) { ChangeMode(folder.filePath("share/doc/guide.txt"), 0755); }},
    {"FolderWithoutAnyMode", [](const QDir& folder) { ChangeMode(folder.filePath("share/doc"), 0); }},
    {"FolderWhereAFileWas",
     [](const QDir& folder) {
         ASSERT_TRUE(QFile::remove(folder.filePath("share/readme.txt")));
         ASSERT_TRUE(folder.mkpath("share/readme.txt/inner"));
         WriteFileAt(folder.filePath("share/readme.txt/inner/note.txt"), "the user's");
     }},
    {"LinkWhereAFileWas",
     [](const QDir& folder) {
         ASSERT_TRUE(QFile::remove(folder.filePath("bin/tool")));
         ASSERT_TRUE(QFile::link("../share/readme.txt", folder.filePath("bin/tool")));
     }},
    {"ProgramReplacedAndModeChanged",
     [](const QDir& folder) {
         WriteFileAt(folder.filePath("bin/tool"), "#!/bin/sh\necho other\n");
         ChangeMode(folder.filePath("bin/tool"), 0600);
     }},
};

struct Case {
    QString type;
    const Damage* damage;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.type.toStdString() << " " << c.damage->name;
}

class RepairRestoresModesTest : public ::testing::TestWithParam<Case> {};

TEST_P(RepairRestoresModesTest, RepairPutsBackTheInstalledTree)
{
    const Case& c = GetParam();
    const BackEndRun run(ProductWith({ComponentOfType(componentId, c.type, files)}));
    const TestRunResult install = run.Run("install", componentId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const TreeSnapshot installed = SnapshotTree(run.installDir);
    const QMap<QString, QString> modes = ModesBelow(run.installDir);
    ASSERT_EQ(modes.value("bin/tool"), "f755");
    ASSERT_EQ(modes.value("share/readme.txt"), "f644");
    const QStringList owners = run.Owners(componentId);

    c.damage->apply(QDir(run.installDir));
    ASSERT_NE(ModesBelow(run.installDir), modes) << "the damage changed nothing";

    const TestRunResult repair = run.Run("repair", componentId);
    EXPECT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(ModesBelow(run.installDir), modes);
    EXPECT_EQ(SnapshotTree(run.installDir), installed);
    EXPECT_EQ(run.Owners(componentId), owners);

    // A second repair finds everything in place.
    const TestRunResult again = run.Run("repair", componentId);
    EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString();
    EXPECT_EQ(ModesBelow(run.installDir), modes);
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const QString type : {"tgz", "zip", "cup"}) {
        for (const Damage& damage : damages) {
            cases.push_back({type, &damage});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Packages, RepairRestoresModesTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.type.toStdString() + "_" + info.param.damage->name;
                         });

} // namespace repair_restores_modes_test

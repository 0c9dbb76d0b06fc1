// A repair by the real back end puts back what changed at the installed
// entries besides their content: the modes of files and folders as they were
// installed, their owners where the run may hand them back (as the
// administrator), and a file where a folder or a link took its place. Each
// damage on each kind of package (tgz, zip, cup): after the repair the tree
// is the installed one, content, modes and owners, and the registration is
// unchanged.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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

// Ids that no installation here has.
constexpr uid_t strangerUser = 4242;
constexpr gid_t strangerGroup = 4343;

void ChangeOwner(const QString& path, uid_t user, gid_t group)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, group), 0) << path.toStdString();
}

// Damages only the administrator can do, and only the administrator's
// repair can undo.
const Damage ownerDamages[] = {
    {"FileOfAnotherUser",
     [](const QDir& folder) { ChangeOwner(folder.filePath("share/readme.txt"), strangerUser, strangerGroup); }},
    {"FileOfAnotherGroup", [](const QDir& folder) { ChangeOwner(folder.filePath("share/readme.txt"), 0, strangerGroup); }},
    {"FolderOfAnotherUser",
     [](const QDir& folder) { ChangeOwner(folder.filePath("share/doc"), strangerUser, strangerGroup); }},
    {"ProgramOfAnotherUserWithoutExecuteBits",
     [](const QDir& folder) {
         ChangeOwner(folder.filePath("bin/tool"), strangerUser, strangerGroup);
         ChangeMode(folder.filePath("bin/tool"), 0644);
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

// Installs the package, applies the case's damage, repairs: the tree,
// modes, owners and registration are the installed ones again, and a second
// repair finds nothing to do.
void ExpectTheRepairUndoes(const Case& c)
{
    const BackEndRun run(ProductWith({ComponentOfType(componentId, c.type, files)}));
    const TestRunResult install = run.Run("install", componentId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const TreeSnapshot installed = SnapshotTree(run.installDir);
    const QMap<QString, QString> modes = ModesBelow(run.installDir);
    ASSERT_EQ(modes.value("bin/tool"), "f755");
    ASSERT_EQ(modes.value("share/readme.txt"), "f644");
    const QMap<QString, QString> owners = OwnersBelow(run.installDir);
    const QStringList registrations = run.Owners(componentId);

    c.damage->apply(QDir(run.installDir));
    ASSERT_TRUE(ModesBelow(run.installDir) != modes || OwnersBelow(run.installDir) != owners)
        << "the damage changed nothing";

    const TestRunResult repair = run.Run("repair", componentId);
    EXPECT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
    EXPECT_EQ(ModesBelow(run.installDir), modes);
    EXPECT_EQ(OwnersBelow(run.installDir), owners);
    EXPECT_EQ(SnapshotTree(run.installDir), installed);
    EXPECT_EQ(run.Owners(componentId), registrations);

    // A second repair finds everything in place.
    const TestRunResult again = run.Run("repair", componentId);
    EXPECT_EQ(again.exitCode, 0) << again.standardError.toStdString();
    EXPECT_EQ(ModesBelow(run.installDir), modes);
    EXPECT_EQ(OwnersBelow(run.installDir), owners);
}

class RepairRestoresModesTest : public ::testing::TestWithParam<Case> {};

TEST_P(RepairRestoresModesTest, RepairPutsBackTheInstalledTree)
{
    ExpectTheRepairUndoes(GetParam());
}

template <size_t count> std::vector<Case> Cases(const Damage (&list)[count])
{
    std::vector<Case> cases;
    for (const QString type : {"tgz", "zip", "cup"}) {
        for (const Damage& damage : list) {
            cases.push_back({type, &damage});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.type.toStdString() + "_" + info.param.damage->name;
}

INSTANTIATE_TEST_SUITE_P(Packages, RepairRestoresModesTest, ::testing::ValuesIn(Cases(damages)), CaseName);

class RepairRestoresOwnersTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "only the administrator can give a file to another user and back";
        }
    }
};

TEST_P(RepairRestoresOwnersTest, RepairPutsBackTheInstalledOwners)
{
    ExpectTheRepairUndoes(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Packages, RepairRestoresOwnersTest, ::testing::ValuesIn(Cases(ownerDamages)), CaseName);

// The record of an installation by a version that kept modes and no owners
// still guides a repair: the modes come back, the owners as the repair
// finds them stay.
TEST(RepairOfAnOlderRecordTest, RestoresTheModesItRecordsAndKeepsTheOwners)
{
    for (const QString type : {"tgz", "zip", "cup"}) {
        SCOPED_TRACE(type.toStdString());
        const BackEndRun run(ProductWith({ComponentOfType(componentId, type, files)}));
        ASSERT_EQ(run.Run("install", componentId).exitCode, 0);
        const QMap<QString, QString> modes = ModesBelow(run.installDir);
        const QDir cache(run.PackageCacheFolder(componentId));
        const QStringList records = cache.entryList({"filelist-*.sums"}, QDir::Files);
        ASSERT_EQ(records.size(), 1);
        const QString record = cache.filePath(records.first());
        QString text = QString::fromUtf8(ReadFile(record));
        ASSERT_TRUE(text.contains(QRegularExpression("\\t\\d+:\\d+\\n"))) << "owners are recorded";
        text.remove(QRegularExpression("\\t\\d+:\\d+(?=\\n)"));
        WriteFileAt(record, text.toUtf8());

        const QString readme = QDir(run.installDir).filePath("share/readme.txt");
        ChangeMode(readme, 0600);
        if (IsRoot()) {
            ChangeOwner(readme, strangerUser, strangerGroup);
        }
        const QString damagedOwner = OwnersBelow(run.installDir).value("share/readme.txt");
        const TestRunResult repair = run.Run("repair", componentId);
        EXPECT_EQ(repair.exitCode, 0) << repair.standardError.toStdString();
        EXPECT_EQ(ModesBelow(run.installDir), modes);
        EXPECT_EQ(OwnersBelow(run.installDir).value("share/readme.txt"), damagedOwner);
    }
}

} // namespace repair_restores_modes_test

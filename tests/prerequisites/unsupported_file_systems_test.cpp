/*
 * Checks the prerequisite that refuses a target folder lying on one of the listed file system
 * types. One test feeds it system type names through fake volumes, another lets it find the real
 * type of a temporary folder, and the last looks only at the id it composes. Where the
 * prerequisite is run, a mark is taken first, so that the lines read back afterwards belong to
 * that run.
 */
#include "prerequisites/unsupported_file_systems.h"

#include "fake_volumes.h"
#include "prerequisite_test_support.h"
#include "tests/support/temp_tree.h"

#include <QProcess>

#include <array>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;
using DataModel::FileSystemType;

namespace {

const QList<FileSystemType> everyType{FileSystemType::apfs,  FileSystemType::btrfs,  FileSystemType::cifs,
                                      FileSystemType::exfat, FileSystemType::ext,    FileSystemType::fat,
                                      FileSystemType::hfs,   FileSystemType::ntfs,   FileSystemType::smbf,
                                      FileSystemType::xfs,   FileSystemType::overlay};

class UnsupportedFileSystemsTest : public PrerequisiteTest {
protected:
    ExecutedPrerequisites Run(PreRequisiteUnsupportedFileSystems& kind)
    {
        return kind.Execute(variables, InstallMode::Modify, PreRequisiteSequence::beforeInstall, {});
    }
    // Builds the expected description of a refusal. The id stands twice, and the shown type goes
    // into both the brief and the long text: for "fat32" each holds FileSystem[fat32].
    static QString Refused(const QString& id, const QString& shown)
    {
        return QString("%1: %1/1 [FixedPrereqErrorBriefUnsupportedFileSystems|FileSystem[%2]] | "
                       "[FixedPrereqErrorDescrUnsupportedFileSystems|FileSystem[%2]]")
            .arg(id, shown);
    }
    TempTree temp;
};

TEST_F(UnsupportedFileSystemsTest, SystemTypeNamesMapOntoTheTable)
{
    struct Case {
        const char* systemType;
        QList<FileSystemType> listed;
        QString shown; // empty: passes
    };
    // The shown name is the table's, not the system's: msdos and vfat both come out as fat32,
    // fuseblk as ntfs and ext4 as ext. A known type passes when it is not listed (apfs against
    // ntfs), and a type outside the table passes even against the full list.
    const std::array cases{
        Case{"msdos", {FileSystemType::fat}, "fat32"},
        Case{"vfat", {FileSystemType::fat}, "fat32"},
        Case{"fuseblk", {FileSystemType::ntfs}, "ntfs"},
        Case{"ext4", {FileSystemType::ext}, "ext"},
        Case{"apfs", {FileSystemType::apfs}, "apfs"},
        Case{"hfs", {FileSystemType::hfs}, "hfs"},
        Case{"xfs", {FileSystemType::xfs}, "xfs"},
        Case{"apfs", {FileSystemType::ntfs}, ""},
        Case{"tmpfs", everyType, ""},
        Case{"nfs4", everyType, ""},
    };
    const QString target = temp.Join("product/not/created/yet");
    for (const Case& c : cases) {
        // Fresh volumes for each case, so the temporary folder has just this case's type. They are
        // declared before the prerequisite that is given them and so outlive it.
        FakeVolumes volumes;
        // The folder itself does not exist: its nearest existing parent's
        // volume is the one.
        volumes.Add(temp.Path(), 1 << 30, c.systemType);
        PreRequisiteUnsupportedFileSystems kind({}, target, c.listed, volumes);
        const QString id = kind.ComposePreRequisiteId();
        const qsizetype mark = Mark();
        const QStringList expected{c.shown.isEmpty() ? id + ": pass" : Refused(id, c.shown)};
        EXPECT_EQ(Describe(Run(kind)), expected) << c.systemType;
        EXPECT_EQ(CheckLines(mark).value(0), QString("MESSAGE File system: %1 ").arg(c.systemType)) << c.systemType;
        // Holds for tmpfs and nfs4 only. The type then appears in two lines: the "File system"
        // message checked above and one more about the unknown type.
        if (c.shown.isEmpty() && c.listed == everyType) {
            EXPECT_EQ(CheckLines(mark).filter(c.systemType).size(), 2) << "a line names the unknown type";
        }
    }
}

TEST_F(UnsupportedFileSystemsTest, TheRealTypeOfTheTemporaryFolderIsRead)
{
    QProcess findmnt;
    // Asks the system for the type of the mount that holds the folder, without a header line, as
    // an independent answer to compare with.
    findmnt.start("findmnt", {"-n", "-o", "FSTYPE", "--target", temp.Path()});
    ASSERT_TRUE(findmnt.waitForFinished(30000));
    const QString type = QString::fromUtf8(findmnt.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(type.isEmpty());
    // No volumes are passed here, unlike in the table test, so the type comes from the machine
    // itself.
    PreRequisiteUnsupportedFileSystems kind({}, temp.Join("new"), everyType);
    const qsizetype mark = Mark();
    // The result is not checked, because it depends on the machine: ext4 would be refused, tmpfs
    // would pass.
    Run(kind);
    EXPECT_EQ(CheckLines(mark).value(0), "MESSAGE File system: " + type + " ");
}

TEST_F(UnsupportedFileSystemsTest, TheIdListsTheTypesInManifestOrder)
{
    // The id uses the list's own names, so fat appears here and not fat32, and it keeps the given
    // order. With an empty list no space trails the prefix.
    PreRequisiteUnsupportedFileSystems kind({}, temp.Path(), {FileSystemType::ntfs, FileSystemType::fat});
    EXPECT_EQ(kind.ComposePreRequisiteId(), "unsupported-file-systems ntfs fat");
    EXPECT_EQ(PreRequisiteUnsupportedFileSystems({}, temp.Path(), {}).ComposePreRequisiteId(),
              "unsupported-file-systems");
}

} // namespace

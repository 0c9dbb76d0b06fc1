// The archive install unit: extraction of a zip or tgz payload into the
// installation folder, its list of extracted paths, its removal and the
// undoing of an installation.
#include "stowkeeper/installunits/archive_install_unit.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/utils/checked_payload.h"
#include "stowkeeper/utils/string_list.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/archive_builder.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/random_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallUnits::ArchiveInstallUnit;
using Member = ArchiveMember;

namespace {

// The two packings each ArchiveFormatTest runs with. WriteArchiveFile turns the value into a
// container and compression, and the unit gets no hint of it beyond the bytes of the archive.
enum class Format { Tgz, Zip };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Format;
// without it a failing parameter is shown as a bare value.
void PrintTo(Format format, std::ostream* os)
{
    *os << (format == Format::Tgz ? "tgz" : "zip");
}

// The default mode carries no execute bit, so a test that checks for an executable has to pass
// 0755 itself.
Member File(const QString& name, const QByteArray& content, int permissions = 0644)
{
    return {name, Member::Kind::File, content, {}, permissions};
}

// Passes -1 where File passes a mode. Tests that check the mode of a folder build the Member by
// hand, as FoldersThatExistedBeforeKeepTheirMode does.
Member Folder(const QString& name)
{
    return {name, Member::Kind::Directory, {}, {}, -1};
}

// The target is stored as text and resolved from the folder of the link: Link("share/latest",
// "a.txt") leads to share/a.txt, not to a.txt in the installation folder.
Member Link(const QString& name, const QString& target)
{
    return {name, Member::Kind::Symlink, {}, target, -1};
}

// A tree the tests install into: "install" (the installation folder, with
// files of its own), "outside" beside it, and the package's cache folder
// holding the list file.
class ArchiveUnitTest : public MainLogTest {
protected:
    // Each seeded file has a role: user.txt must outlive every removal, shared.txt and conf lie at
    // paths that some archives want for themselves, and outside/secret is the target for entries
    // that climb out of the folder.
    void SetUp() override
    {
        MainLogTest::SetUp();
        tree.WriteFile("install/user.txt", "the user's own file");
        tree.WriteFile("install/shared.txt", "the user's version");
        tree.WriteFile("install/conf", "a file where a package may want a folder");
        tree.WriteFile("outside/secret", "never touched");
    }

    // The archive lies beside the installation folder, so snapshots of installDir don't see it,
    // while those of the whole tree do and must be taken after this call. A second call with the
    // same name replaces the first archive. The suffix is the same for both formats, so the name
    // says nothing of the packing.
    QString WriteArchiveFile(const QList<Member>& members, Format format = Format::Tgz,
                             const QString& name = "payload/package.archive")
    {
        const QString path = tree.Join(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (format == Format::Tgz) {
            WriteArchive(path, "pax", "gzip", members);
        } else {
            WriteArchive(path, "zip", "", members);
        }
        return path;
    }

    // The checksum is computed from the file as it is at this moment, so the archive must exist
    // when the unit is made, and a later change to it no longer matches. Each call gives a fresh
    // unit that knows nothing of an earlier unit's run, which is how the tests play a later start
    // of the program.
    std::unique_ptr<ArchiveInstallUnit> UnitFor(const QString& archive, const QString& folder = QString())
    {
        // An empty folder is replaced by installDir here, so a test of a unit without a folder has
        // to construct ArchiveInstallUnit directly.
        return std::make_unique<ArchiveInstallUnit>(archive, QList<DataModel::CheckSum>{Sha256Of(archive)},
                                                    folder.isEmpty() ? installDir : folder);
    }

    // Only the list file is passed; the target folder then comes from the unit's constructor.
    QMap<QString, QString> Parameters() const { return {{InstallUnits::fileListCacheParameter, listFile}}; }

    // Sorted, so that comparisons don't depend on the order in which entries were extracted.
    QStringList ListedPaths() const
    {
        Core::Utils::StringList listed;
        listed.LoadFromFile(listFile);
        listed.sort();
        return listed;
    }

    // Must stay the first of these members: they are initialized in the order of declaration,
    // installDir and cacheFolder are built from tree, and listFile from cacheFolder.
    TempTree tree;
    const QString installDir = tree.Join("install");
    // Two levels deep, so that tests can see whether a removal clears the empty parent "cache" as
    // well as the folder that held the list.
    const QString cacheFolder = tree.Join("cache/A,v=1.0");
    const QString listFile = cacheFolder + "/filelist.cache";
};

// Runs each of its tests once per Format; the bodies hand GetParam() to WriteArchiveFile.
class ArchiveFormatTest : public ArchiveUnitTest, public ::testing::WithParamInterface<Format> {};

// Compares the whole folder before the installation with the folder after the removal, so a folder
// left behind fails the test as much as a user's file that went missing.
TEST_P(ArchiveFormatTest, InstallsEveryEntryAndRemovalTakesOnlyThose)
{
    const QString archive = WriteArchiveFile({File("bin/tool", "#!/bin/sh\necho tool\n", 0755),
                                              File("share/doc/readme.txt", "read me"), Folder("var/empty/")},
                                             GetParam());
    const TreeSnapshot before = SnapshotTree(installDir);

    UnitFor(archive)->Install(Parameters());

    EXPECT_EQ(ReadFile(installDir + "/bin/tool"), "#!/bin/sh\necho tool\n");
    EXPECT_TRUE(QFileInfo(installDir + "/bin/tool").isExecutable());
    EXPECT_EQ(ReadFile(installDir + "/share/doc/readme.txt"), "read me");
    EXPECT_TRUE(QFileInfo(installDir + "/var/empty").isDir());
    // The list holds absolute paths of the archive's own entries, and a folder entry keeps its
    // trailing slash. Parents without an entry, such as bin and share/doc, are not listed, so the
    // removal has to work them out from the listed paths.
    EXPECT_EQ(ListedPaths(), (QStringList{installDir + "/bin/tool", installDir + "/share/doc/readme.txt",
                                          installDir + "/var/empty/"}));

    // A later run removes with a unit of its own.
    UnitFor(archive)->Uninstall(Parameters());
    // The folders that became empty go too.
    EXPECT_EQ(SnapshotTree(installDir), before);
    EXPECT_FALSE(IsPresent(listFile));
    EXPECT_FALSE(IsPresent(tree.Join("cache"))) << "the package's empty cache folders go with the list file";
}

// A repair puts back what is missing or changed, each file by a rename of a
// complete copy, and leaves intact files as they are (same inode, same
// modification time); with nothing to do it does not even need the archive.
// Empty folders that were there before the install (as in a shared prefix)
// stay when the product is removed; the folders it made go.
TEST_P(ArchiveFormatTest, FoldersThatWereThereBeforeStayAfterTheRemoval)
{
    // These are empty before the installation, so once the package's files are gone they look just
    // like folders the package made. The removal below runs on a new unit, so it cannot tell them
    // apart by anything the installing unit kept in its members.
    for (const char* shared : {"bin", "lib", "share"}) {
        tree.MakeDir(QString("install/") + shared);
    }
    const QString archive = WriteArchiveFile({File("bin/tool", "tool", 0755), File("lib/libtool.so", "library"),
                                              File("share/tool/doc/readme", "read me"), Folder("var/tool/")},
                                             GetParam());
    UnitFor(archive)->Install(Parameters());
    ASSERT_EQ(ReadFile(installDir + "/share/tool/doc/readme"), "read me");

    UnitFor(archive)->Uninstall(Parameters());
    for (const char* shared : {"bin", "lib", "share"}) {
        EXPECT_TRUE(QFileInfo(installDir + "/" + shared).isDir()) << shared;
    }
    // share itself stays, but tool and doc below it were made for the readme and go with it; var
    // goes too, although the archive names only var/tool.
    EXPECT_FALSE(IsPresent(installDir + "/share/tool"));
    EXPECT_FALSE(IsPresent(installDir + "/var"));
    EXPECT_FALSE(IsPresent(installDir + "/bin/tool"));
    EXPECT_FALSE(IsPresent(listFile));
}

TEST_P(ArchiveFormatTest, RepairRewritesOnlyWhatIsMissingOrChanged)
{
    const QString archive = WriteArchiveFile(
        {File("bin/tool", "#!/bin/sh\necho tool\n", 0755), File("share/a.txt", "aaa"), File("share/b.txt", "bbb"),
         Link("share/latest", "a.txt"), File("doc/guide.txt", "guide"), Folder("var/empty/")},
        GetParam());
    UnitFor(archive)->Install(Parameters());
    // A pair of modification time and metadata change time. The second moves on a rename, a chmod
    // or a rewrite and cannot be set back by ordinary file calls, so a file that was replaced and
    // given its old modification time still shows.
    const auto identity = [](const QString& path) {
        const QFileInfo info(path);
        return std::pair(info.lastModified(), QFileInfo(path).fileTime(QFileDevice::FileMetadataChangeTime));
    };
    const auto toolBefore = identity(installDir + "/bin/tool");
    const auto aBefore = identity(installDir + "/share/a.txt");

    ASSERT_TRUE(QFile::remove(installDir + "/share/b.txt"));
    // "GUIDE" is as long as "guide", five bytes, so a comparison of sizes alone would take this
    // file for intact.
    WriteFileAt(installDir + "/doc/guide.txt", "GUIDE");
    // The link is removed before a file is written at its name; a write that follows links would
    // otherwise land in share/a.txt, which has to stay intact for this test.
    ASSERT_TRUE(QFile::remove(installDir + "/share/latest"));
    WriteFileAt(installDir + "/share/latest", "not a link");
    ASSERT_TRUE(QDir().rmdir(installDir + "/var/empty"));

    UnitFor(archive)->Repair(Parameters());
    EXPECT_EQ(ReadFile(installDir + "/share/b.txt"), "bbb");
    EXPECT_EQ(ReadFile(installDir + "/doc/guide.txt"), "guide");
    // Qt returns the target as an absolute path, although the link itself stores only "a.txt".
    EXPECT_EQ(QFileInfo(installDir + "/share/latest").symLinkTarget(), installDir + "/share/a.txt");
    EXPECT_TRUE(QFileInfo(installDir + "/var/empty").isDir());
    EXPECT_EQ(identity(installDir + "/bin/tool"), toolBefore) << "an intact file is not rewritten";
    EXPECT_EQ(identity(installDir + "/share/a.txt"), aBefore) << "an intact file is not rewritten";
    // The four are share/b.txt, doc/guide.txt, share/latest and var/empty. The tool and
    // share/a.txt are intact and not counted.
    EXPECT_TRUE(
        Logged().contains(QString("4 entries of %1 are missing or changed; they are extracted again.").arg(archive)));
    for (const char* folder : {"/share", "/doc"}) {
        // QDir::System makes the listing include dangling links and QDir::Hidden names that start
        // with a dot, so that a leftover temporary copy of either sort is seen.
        EXPECT_EQ(QDir(installDir + folder).entryList(QDir::Files | QDir::System | QDir::Hidden).filter(".tmp"),
                  QStringList());
    }

    // The unit has to be made before the archive is deleted, because UnitFor reads the file for
    // its checksum. The repair then has to find everything in place without the archive.
    const std::unique_ptr<ArchiveInstallUnit> later = UnitFor(archive);
    ASSERT_TRUE(QFile::remove(archive));
    later->Repair(Parameters());
    EXPECT_TRUE(Logged().contains(QString("Every file of %1 is in place; nothing is extracted.").arg(archive)));
}

// Folder entries of the archive give their mode to the folders they create;
// a folder that was there before keeps its own, also the installation folder
// itself, and keeps it after the removal.
TEST_P(ArchiveFormatTest, FoldersThatExistedBeforeKeepTheirMode)
{
    // With a file of the user's in it, share also survives the removal, so its mode can be
    // compared a second time.
    tree.WriteFile("install/share/user.txt", "the user's");
    ASSERT_EQ(::chmod(QFile::encodeName(installDir + "/share").constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(installDir).constData(), 0750), 0);
    // The entry "./" is the installation folder itself. Both folders that exist already are given
    // 0777 in the archive, far from their 0750 and 0700, so a mode taken over from the archive
    // cannot go unnoticed.
    const QString archive = WriteArchiveFile({{"./", Member::Kind::Directory, {}, {}, 0777},
                                              {"share/", Member::Kind::Directory, {}, {}, 0777},
                                              File("share/a.txt", "aaa"),
                                              {"new/", Member::Kind::Directory, {}, {}, 0751},
                                              File("new/b.txt", "bbb")},
                                             GetParam());
    // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type. A
    // path that cannot be read gives -1, which equals no mode.
    const auto modeOf = [](const QString& path) {
        struct stat status;
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };

    UnitFor(archive)->Install(Parameters());
    EXPECT_EQ(ReadFile(installDir + "/share/a.txt"), "aaa");
    EXPECT_EQ(modeOf(installDir + "/share"), 0700);
    EXPECT_EQ(modeOf(installDir), 0750);
    // 0751 also differs from the 0755 that a plain mkdir leaves under the common umask 022, so it
    // shows that the archive's mode was applied.
    EXPECT_EQ(modeOf(installDir + "/new"), 0751) << "a folder the package creates takes the archive's mode";

    UnitFor(archive)->Uninstall(Parameters());
    EXPECT_EQ(modeOf(installDir + "/share"), 0700);
    EXPECT_EQ(modeOf(installDir), 0750);
    EXPECT_FALSE(IsPresent(installDir + "/new"));
}

// A repair or install cut short leaves complete or partial copies beside
// their targets; the removal takes them too, and the folders go.
TEST_P(ArchiveFormatTest, RemovalTakesTheCopiesACutShortRunLeftBesideItsFiles)
{
    const QString archive = WriteArchiveFile({File("share/a.txt", "aaa"), File("share/b.txt", "bbb")}, GetParam());
    UnitFor(archive)->Install(Parameters());
    // "aa" is the beginning of "aaa", as a copy cut short would leave it.
    WriteFileAt(installDir + "/share/a.txt.tmp", "aa");
    // The link dangles, so a check that follows links would report nothing there. It still
    // occupies the folder, and share can go only if the link itself is deleted.
    ASSERT_TRUE(QFile::link("elsewhere", installDir + "/share/b.txt.tmp"));
    // user.txt is no entry of the package, so this name belongs to no copy of its files, whatever
    // its suffix.
    const QString unrelated = installDir + "/user.txt.tmp";
    WriteFileAt(unrelated, "not a copy of a package file");

    UnitFor(archive)->Uninstall(Parameters());
    EXPECT_FALSE(IsPresent(installDir + "/share"));
    EXPECT_EQ(ReadFile(unrelated), "not a copy of a package file");
}

// A folder of many package files is read once for the copies: files and
// links at a package file's temporary name go, a folder there and a file at
// another temporary name are the user's and stay.
TEST_P(ArchiveFormatTest, RemovalFindsTheCopiesInAFolderOfManyFiles)
{
    QList<Member> members;
    for (int i = 0; i < 8; ++i) {
        members.append(File(QString("share/f%1.txt").arg(i), QByteArray::number(i)));
    }
    const QString archive = WriteArchiveFile(members, GetParam());
    UnitFor(archive)->Install(Parameters());
    WriteFileAt(installDir + "/share/f1.txt.tmp", "1");
    ASSERT_TRUE(QFile::link("elsewhere", installDir + "/share/f5.txt.tmp"));
    // Makes f6.txt.tmp a folder. Its name fits the package file f6.txt, but it is not a file or
    // link and so must stay with its content.
    WriteFileAt(installDir + "/share/f6.txt.tmp/inside", "a folder of the user's");
    WriteFileAt(installDir + "/share/user.txt.tmp", "not a copy of a package file");

    UnitFor(archive)->Uninstall(Parameters());
    EXPECT_FALSE(IsPresent(installDir + "/share/f1.txt.tmp"));
    EXPECT_FALSE(IsPresent(installDir + "/share/f5.txt.tmp"));
    EXPECT_EQ(ReadFile(installDir + "/share/f6.txt.tmp/inside"), "a folder of the user's");
    EXPECT_EQ(ReadFile(installDir + "/share/user.txt.tmp"), "not a copy of a package file");
    // The exact list also shows that all eight package files are gone and that no dangling link is
    // left, since QDir::System would list one. The two names come in the default order by name.
    EXPECT_EQ(QDir(installDir + "/share").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList({"f6.txt.tmp", "user.txt.tmp"}));
}

// The returned text becomes the last part of the test's name, where GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormatTest, ::testing::Values(Format::Tgz, Format::Zip),
                         [](const auto& info) { return info.param == Format::Tgz ? "tgz" : "zip"; });

// A tgz naming one file twice (a hard link): a repair makes the second name
// again from the first, or both from the archive, so that both names lead to
// one file with the package's content; an intact link is left alone.
struct HardLinkCase {
    // Doubles as the suffix of the test's name, so it must be unique among the cases and free of
    // spaces and dashes.
    const char* name;
    // Gets the folder as an argument, because the cases are built before any fixture, and so any
    // tree, exists.
    std::function<void(const QString& installDir)> damage;
    // True when the damage spares both names of the library; the second name must then keep its
    // inode and its change time through the repair.
    bool linkUntouched;
};

void PrintTo(const HardLinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class HardLinkRepairTest : public ArchiveUnitTest, public ::testing::WithParamInterface<HardLinkCase> {};

TEST_P(HardLinkRepairTest, BothNamesLeadToOneIntactFileAgain)
{
    // The hard link entry names its target by the path within the archive, "lib/libwidget.so.1",
    // not relative to its own folder as a symlink would. The entry it refers to comes before it.
    const QString archive =
        WriteArchiveFile({File("lib/libwidget.so.1", "the library", 0755),
                          {"lib/libwidget.so", Member::Kind::Hardlink, {}, "lib/libwidget.so.1", -1},
                          File("doc/readme", "read me")});
    UnitFor(archive)->Install(Parameters());
    const QString first = installDir + "/lib/libwidget.so.1";
    const QString second = installDir + "/lib/libwidget.so";
    // lstat, so that a symlink put at one of the names would not pass for the file it leads to.
    // The zeroed struct gives a defined result when the call fails; an ASSERT cannot be used in a
    // lambda that returns a value.
    const auto statusOf = [](const QString& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status;
    };
    ASSERT_EQ(statusOf(second).st_ino, statusOf(first).st_ino) << "the installation links the two names";
    // Taken before the damage, as the state an untouched link is compared with after the repair.
    const struct stat linkedBefore = statusOf(second);

    GetParam().damage(installDir);
    UnitFor(archive)->Repair(Parameters());

    for (const QString& path : {first, second}) {
        EXPECT_EQ(ReadFile(path), "the library") << path.toStdString();
    }
    EXPECT_EQ(ReadFile(installDir + "/doc/readme"), "read me");
    const struct stat linked = statusOf(second);
    EXPECT_EQ(linked.st_ino, statusOf(first).st_ino);
    // Exactly two: fewer means the names were not joined, more means that a further name, such as
    // a temporary one, still leads to the file.
    EXPECT_EQ(linked.st_nlink, 2U);
    EXPECT_EQ(linked.st_mode & 07777, 0755U);
    // A link removed and made again could end up with the same inode number, but its change time
    // would be newer, so both are compared.
    if (GetParam().linkUntouched) {
        EXPECT_EQ(linked.st_ino, linkedBefore.st_ino);
        EXPECT_EQ(linked.st_ctim.tv_sec, linkedBefore.st_ctim.tv_sec);
        EXPECT_EQ(linked.st_ctim.tv_nsec, linkedBefore.st_ctim.tv_nsec) << "an intact link is not made again";
    }
    EXPECT_EQ(QDir(installDir + "/lib").entryList(QDir::Files | QDir::System | QDir::Hidden).filter(".tmp"),
              QStringList());

    // A second repair finding nothing to do shows that the first one left a state that the unit
    // itself takes for intact, instead of repairing the same link on every run.
    UnitFor(archive)->Repair(Parameters());
    EXPECT_TRUE(Logged().contains(QString("Every file of %1 is in place; nothing is extracted.").arg(archive)));
}

// Only the case that damages doc/readme expects the link untouched; the others break the pair or
// change the content the two names share.
INSTANTIATE_TEST_SUITE_P(
    Damages, HardLinkRepairTest,
    ::testing::Values(
        HardLinkCase{"link_missing", [](const QString& dir) { QFile::remove(dir + "/lib/libwidget.so"); }, false},
        HardLinkCase{"link_intact_other_file_missing", [](const QString& dir) { QFile::remove(dir + "/doc/readme"); },
                     true},
        HardLinkCase{"link_replaced_by_another_file",
                     [](const QString& dir) {
                         // The name is removed first to part it from the other one. Writing
                         // straight to it would change the shared file, which is a case of its own
                         // further down.
                         QFile::remove(dir + "/lib/libwidget.so");
                         WriteFileAt(dir + "/lib/libwidget.so", "another library");
                     },
                     false},
        HardLinkCase{"first_name_missing", [](const QString& dir) { QFile::remove(dir + "/lib/libwidget.so.1"); },
                     false},
        HardLinkCase{"first_name_replaced_by_a_copy",
                     [](const QString& dir) {
                         // The new file has the same content and mode as the lost one and differs
                         // only by its inode, so comparing each name by itself finds nothing
                         // wrong; only comparing the two with each other does.
                         QFile::remove(dir + "/lib/libwidget.so.1");
                         WriteFileAt(dir + "/lib/libwidget.so.1", "the library");
                         ::chmod(QFile::encodeName(dir + "/lib/libwidget.so.1").constData(), 0755);
                     },
                     false},
        HardLinkCase{"content_changed_through_both_names",
                     [](const QString& dir) { WriteFileAt(dir + "/lib/libwidget.so", "changed library"); }, false},
        HardLinkCase{"both_names_missing",
                     [](const QString& dir) {
                         // With both names gone no file on the disk holds the content any more, so
                         // it has to come from the archive.
                         QFile::remove(dir + "/lib/libwidget.so");
                         QFile::remove(dir + "/lib/libwidget.so.1");
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers where the target folder and the list file come from, and that a call lacking one of them
// fails before it changes anything.
TEST_F(ArchiveUnitTest, TheParametersNameTheTargetAndTheListFile)
{
    const QString archive = WriteArchiveFile({File("a.txt", "a")});
    const QString other = tree.Join("other");
    const QString inDir = InstallUnits::installDirParameter;
    const QString list = InstallUnits::fileListCacheParameter;
    struct Case {
        const char* name;
        QString unitFolder;
        QMap<QString, QString> parameters;
        QString installedAt; // empty: the install fails with `reason`
        QString reason;
    } cases[] = {
        {"the parameter wins", installDir, {{inDir, other}, {list, listFile}}, other, ""},
        {"an empty parameter falls back", installDir, {{inDir, ""}, {list, listFile}}, installDir, ""},
        {"no folder at all", "", {{list, listFile}}, "", "INSTALLDIR parameter is not provided."},
        {"no list file", installDir, {{inDir, other}}, "", "Extracted files list cache file name is not provided."},
        {"an empty list file", installDir, {{list, ""}}, "", "Extracted files list cache file name is not provided."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree. A file left by an earlier success would satisfy the content
        // check of the next case or fail the absence checks of a case that must not install.
        QFile::remove(installDir + "/a.txt");
        QFile::remove(other + "/a.txt");
        // Constructed directly, since UnitFor would replace the empty folder of the third case by
        // installDir.
        ArchiveInstallUnit unit(archive, {Sha256Of(archive)}, c.unitFolder);
        try {
            unit.Install(c.parameters);
            EXPECT_TRUE(c.reason.isEmpty());
            EXPECT_EQ(ReadFile(c.installedAt + "/a.txt"), "a");
        } catch (const Core::ArgumentException& e) {
            // For a case that should succeed the reason is empty, so an unexpected
            // ArgumentException fails here and shows its text.
            EXPECT_EQ(e.GetReason(), c.reason);
            EXPECT_FALSE(IsPresent(installDir + "/a.txt"));
            EXPECT_FALSE(IsPresent(other + "/a.txt"));
        }
    }

    // Removal needs the list file, and the folder its entries must lie in.
    UnitFor(archive)->Install(Parameters());
    // Covers the whole tree, so the two refused removals must leave the list file as well as the
    // installed files.
    const TreeSnapshot installed = SnapshotTree(tree.Path());
    ArchiveInstallUnit noFolder(archive, {Sha256Of(archive)}, QString());
    EXPECT_THROW(noFolder.Uninstall({{list, listFile}}), Core::ArgumentException);
    EXPECT_THROW(UnitFor(archive)->Uninstall({}), Core::ArgumentException);
    EXPECT_EQ(SnapshotTree(tree.Path()), installed);
}

// The archive's owner rewrites it right after its check: what is extracted
// is what was checked.
TEST_F(ArchiveUnitTest, AnArchiveRewrittenByItsOwnerAfterTheCheckInstallsTheCheckedBytes)
{
    // Both the chown below and the switch to another user need root.
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give the archive to another user";
    }
    // chown takes a bare number, so no account with this id has to exist.
    constexpr unsigned owner = 47031;
    const QString archive = WriteArchiveFile({File("bin/tool", "the checked tool\n", 0755)});
    // Written under a name of its own; the default one would overwrite the archive under test.
    const QString changed = WriteArchiveFile({File("bin/tool", "the changed tool\n", 0755)}, Format::Tgz,
                                             "elsewhere/changed.archive");
    const QByteArray changedBytes = ReadFile(changed);
    // The other user has to pass through both folders to reach the archive.
    MakeWorldUsable(QFile::encodeName(tree.Path()).constData());
    MakeWorldUsable(QFile::encodeName(tree.Join("payload")).constData());
    ASSERT_EQ(::chown(QFile::encodeName(archive).constData(), owner, owner), 0);
    // Made before the rewrite, so the unit's checksum is that of the first content.
    const std::unique_ptr<ArchiveInstallUnit> unit = UnitFor(archive);
    // -1 stands for not yet run. The hook tests it so that the rewrite happens once, even if the
    // archive is checked again, and the assertion below tells a failed rewrite from one that never
    // took place.
    int rewritten = -1;
    // The hook is set through a static function, so it is not tied to this unit; it compares the
    // path in order to react to this archive alone.
    Core::Utils::CheckedPayload::SetCheckedHook([&](const QString& original) {
        if (original == archive && rewritten < 0) {
            rewritten = RunAsUser(owner, owner, [&] {
                // Opened with Truncate, the file is rewritten in place and keeps its inode. Code
                // that still read from the original after the check, by its path or by an open
                // descriptor, would get the changed bytes.
                QFile file(archive);
                return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                               file.write(changedBytes) == changedBytes.size() && file.flush()
                           ? 0
                           : 1;
            });
        }
    });
    // The hook captures locals of this test by reference, so it must be cleared on every way out,
    // a failed assertion included, before they are gone.
    const auto resetHook = qScopeGuard([] { Core::Utils::CheckedPayload::SetCheckedHook({}); });

    unit->Install(Parameters());
    ASSERT_EQ(rewritten, 0) << "the owner rewrote the archive after its check";
    // Shows that the archive really holds the other content by now; otherwise the next check would
    // prove nothing.
    EXPECT_EQ(ReadFile(archive), changedBytes);
    EXPECT_EQ(ReadFile(installDir + "/bin/tool"), "the checked tool\n");
}

TEST_F(ArchiveUnitTest, AnArchiveThatFailsItsChecksumIsNotExtracted)
{
    const QString archive = WriteArchiveFile({File("shared.txt", "the package's version")});
    const TreeSnapshot before = SnapshotTree(tree.Path());
    DataModel::CheckSum wrong = Sha256Of(archive);
    // Keeps the kind of checksum and replaces its value by another of the right length, 64 hex
    // digits for SHA-256, so it is the comparison that fails and not the form of the value.
    wrong.SetValue(QString(64, '0'));
    // An archive that doesn't match and one that doesn't exist are reported by the same exception
    // and the same text, with the path filled in.
    for (const QString& path : {archive, tree.Join("payload/missing.tgz")}) {
        ArchiveInstallUnit unit(path, {wrong}, installDir);
        try {
            unit.Install(Parameters());
            // ADD_FAILURE doesn't leave the test, so the second path is tried even when the first
            // one fails.
            ADD_FAILURE() << "no exception";
        } catch (const Core::DataIntegrityViolationException& e) {
            EXPECT_EQ(e.GetReason(), QString("Failed to validate integrity of archive file %1, checksum is incorrect "
                                             "or file is missing.")
                                         .arg(path));
        }
    }
    EXPECT_EQ(SnapshotTree(tree.Path()), before);
}

// Archives whose extraction must fail. Each first replaces a file of the
// installation folder and adds one, so the failure has something to undo.
struct HostileCase {
    const char* name;
    // Appended to the two entries the test puts in each archive, shared.txt and new/added.txt.
    QList<Member> members;
    // Cuts the finished archive to half its size. The checksum is taken after that, so the cut
    // passes the check and shows up only during extraction.
    bool truncate = false;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileArchiveTest : public ArchiveUnitTest, public ::testing::WithParamInterface<HostileCase> {};

// Each case has to end in an IOException with the whole tree as before: shared.txt restored, new
// removed, and nothing added to outside or to the cache folder.
TEST_P(HostileArchiveTest, WritesNothingOutsideAndLeavesTheFolderAsItWas)
{
    const HostileCase& c = GetParam();
    // Both are another package's, so that the archive itself is what fails.
    OwnByAnotherPackage(tree, "cache", {installDir + "/shared.txt", installDir + "/conf"});
    // These come first, so that there are changes to undo by the time the extraction reaches the
    // entry that fails.
    QList<Member> members{File("shared.txt", "the package's version"), File("new/added.txt", "added")};
    members.append(c.members);
    const QString archive = WriteArchiveFile(members);
    if (c.truncate) {
        QFile file(archive);
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    const TreeSnapshot before = SnapshotTree(tree.Path());

    EXPECT_THROW(UnitFor(archive)->Install(Parameters()), Core::IO::IOException);

    EXPECT_EQ(SnapshotTree(tree.Path()), before);
    // An absolute entry would land outside the test's tree, where the snapshot cannot see it, so
    // it is looked for by itself.
    EXPECT_FALSE(IsPresent("/zolva-unit-absolute-entry"));
}

// "climbing_midway" goes down into new and up twice, which leads to outside/evil beside the
// installation folder. "through_own_link" has no dots in the name of its file: the package's own
// link out leads to ../outside, so out/evil would land there. In "file_in_place_of_folder" conf is
// already a file and cannot hold app.ini. The random megabyte of "truncated" hardly compresses, so
// the cut falls within big.bin, after the two small entries.
INSTANTIATE_TEST_SUITE_P(Archives, HostileArchiveTest,
                         ::testing::Values(HostileCase{"dotdot", {File("../outside/evil", "x")}},
                                           HostileCase{"absolute", {File("/zolva-unit-absolute-entry", "x")}},
                                           HostileCase{"climbing_midway", {File("new/../../outside/evil", "x")}},
                                           HostileCase{"through_own_link",
                                                       {Link("out", "../outside"), File("out/evil", "x")}},
                                           HostileCase{"file_in_place_of_folder", {File("conf/app.ini", "x=1")}},
                                           HostileCase{"truncated", {File("big.bin", RandomBytes(1 << 20))}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveUnitTest, AFullDiskDuringExtractionPutsBackWhatWasReplaced)
{
    // A list from an earlier installation that already names shared.txt. It is part of the
    // snapshot below, so the failed run must leave this list in place as well as the old file.
    tree.WriteFile("cache/A,v=1.0/filelist.cache", (installDir + "/shared.txt\n").toUtf8());
    // big.bin comes last and is 1 MiB, four times the limit of 262144 bytes, so the two small
    // files are written before the extraction fails. Random content keeps it from shrinking much
    // in the archive.
    const QString archive = WriteArchiveFile({File("shared.txt", "the package's version"),
                                              File("new/added.txt", "added"), File("big.bin", RandomBytes(1 << 20))});
    const TreeSnapshot before = SnapshotTree(tree.Path());

    // No file may grow beyond 256 KiB in the runner: big.bin fails half-way.
    const RunnerResult run =
        RunUnitRunner({"262144", "archive", archive, Sha256Of(archive).GetValue(), installDir, listFile, "install"});

    EXPECT_EQ(run.exitCode, 10);
    EXPECT_TRUE(run.standardError.startsWith(QString("Failed to extract files from %1").arg(archive)))
        << run.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(tree.Path()), before);
}

// Here one unit does both calls. Its Uninstall brings back what the installation replaced, unlike
// the removal by a fresh unit in other tests, which deletes the listed files.
TEST_F(ArchiveUnitTest, UninstallOnTheInstallingUnitUndoesTheInstallation)
{
    // An earlier list in the cache folder, and a file and a link of another
    // package that this one replaces.
    tree.WriteFile("cache/A,v=1.0/filelist.cache", "an earlier list\n");
    OwnByAnotherPackage(tree, "cache", {installDir + "/shared.txt", installDir + "/link"});
    ASSERT_TRUE(QFile::link("user.txt", installDir + "/link"));
    const QString archive =
        WriteArchiveFile({File("shared.txt", "the package's version"), File("link", "a file where a link was"),
                          File("lib/deep/libx.so", "x", 0755)});
    const TreeSnapshot before = SnapshotTree(tree.Path());

    // Kept for both calls; a second UnitFor would know nothing of the replaced file, the link and
    // the earlier list.
    const auto unit = UnitFor(archive);
    ASSERT_TRUE(Succeeds([&] { unit->Install(Parameters()); }));
    ASSERT_EQ(ReadFile(installDir + "/shared.txt"), "the package's version");
    ASSERT_EQ(ReadFile(installDir + "/link"), "a file where a link was");

    unit->Uninstall(Parameters());
    // Equality of the whole tree asks for the old content of shared.txt, the symlink as a link,
    // the earlier list in the cache folder, and no lib/deep left over.
    EXPECT_EQ(SnapshotTree(tree.Path()), before);
}

TEST_F(ArchiveUnitTest, AfterAFailedInstallTheUnitHasNothingToRemove)
{
    const QString archive = WriteArchiveFile({File("a.txt", "a"), File("b.txt", "b")});
    UnitFor(archive)->Install(Parameters());
    const TreeSnapshot installed = SnapshotTree(tree.Path());

    DataModel::CheckSum wrong = Sha256Of(archive);
    wrong.SetValue(QString(64, 'f'));
    ArchiveInstallUnit failing(archive, {wrong}, installDir);
    EXPECT_THROW(failing.Install(Parameters()), Core::DataIntegrityViolationException);
    // The list file passed here is the one of the earlier, successful installation. If the unit
    // didn't remember that its own attempt failed, it would go by that list and delete a.txt and
    // b.txt.
    failing.Uninstall(Parameters());

    EXPECT_EQ(SnapshotTree(tree.Path()), installed) << "the earlier installation stays";
    EXPECT_TRUE(Logged().contains(
        QString("The last installation of %1 did not complete and was undone; nothing to remove.").arg(archive)));
}

TEST_F(ArchiveUnitTest, RemovalDeletesOnlyListedEntriesBelowTheInstallationFolder)
{
    tree.WriteFile("install/sub/listed.txt", "listed");
    tree.WriteFile("outside/other", "also never touched");
    ASSERT_TRUE(QFile::link("../outside", installDir + "/escape"));
    // Four ways out of the folder: a plain path beside it, a path through a symlink, a path with
    // "..", and the folder itself. The second and third begin with the text of installDir, so a
    // mere comparison of prefixes would accept them.
    const QStringList foreign{tree.Join("outside/secret"), installDir + "/escape/other",
                              installDir + "/../outside/secret", installDir};
    Core::Utils::StringList listed{installDir + "/sub/listed.txt", installDir + "/sub"};
    listed.append(foreign);
    // The list is written by hand and nothing is installed, so the removal meets entries that no
    // extraction would have put there.
    listed.SaveToFile(listFile);
    const TreeSnapshot outside = SnapshotTree(tree.Join("outside"));

    // The archive has no entries: what is to be removed comes from the list file.
    UnitFor(WriteArchiveFile({}))->Uninstall(Parameters());

    EXPECT_EQ(SnapshotTree(tree.Join("outside")), outside);
    // sub is gone together with its listed file. The link escape stays, since the list names only
    // a path through it and not the link.
    EXPECT_EQ(SnapshotTree(installDir).keys(), (QStringList{"conf", "escape", "shared.txt", "user.txt"}));
    for (const QString& entry : foreign) {
        EXPECT_TRUE(Logged().contains(
            QString("'%1' does not lie in the installation folder '%2' and is not removed.").arg(entry, installDir)))
            << entry.toStdString();
    }
}

TEST_F(ArchiveUnitTest, AnEmptyArchiveWritesAnEmptyListAndItsRemovalRemovesNothingElse)
{
    const QString archive = WriteArchiveFile({});
    tree.WriteFile("install/user.txt", "the user's");
    UnitFor(archive)->Install(Parameters());
    // Presence is asserted first, so that the empty content read next is that of a file that
    // exists. The removal needs this file even when it lists nothing.
    ASSERT_TRUE(IsPresent(listFile));
    EXPECT_EQ(ReadFile(listFile), "");

    UnitFor(archive)->Uninstall(Parameters());
    EXPECT_FALSE(IsPresent(listFile));
    EXPECT_EQ(ReadFile(tree.Join("install/user.txt")), "the user's");
}

// Entries that are gone already count as removed: they are logged, and the removal goes on to the
// folders above them and to the cache.
TEST_F(ArchiveUnitTest, RemovalOfEntriesAlreadyGoneStillClearsTheCache)
{
    const QString archive =
        WriteArchiveFile({File("a.txt", "a"), File("d/b.txt", "b"), File("share/doc/deep/c.txt", "c")});
    UnitFor(archive)->Install(Parameters());
    QFile::remove(installDir + "/a.txt");
    QFile::remove(installDir + "/d/b.txt");
    // A removal cut short after it deleted a folder but before the folders
    // above it: those still go.
    QFile::remove(installDir + "/share/doc/deep/c.txt");
    QDir().rmdir(installDir + "/share/doc/deep");

    UnitFor(archive)->Uninstall(Parameters());

    // d was still there but empty, and of share only share/doc was left. Both go although no
    // listed file was found in them, and for share this means climbing past the missing folder
    // deep.
    EXPECT_FALSE(IsPresent(installDir + "/d"));
    EXPECT_FALSE(IsPresent(installDir + "/share"));
    EXPECT_TRUE(IsPresent(installDir + "/user.txt")) << "the installation folder and the user's files stay";
    EXPECT_FALSE(IsPresent(cacheFolder));
    for (const QString& gone : {installDir + "/a.txt", installDir + "/d/b.txt", installDir + "/share/doc/deep/c.txt"}) {
        EXPECT_TRUE(Logged().contains(QString("%1 does not exist. Nothing to remove.").arg(gone)));
    }
}

// A folder made read-only by a read-only bind mount of itself, for as long as
// the object lives: even root cannot delete what lies in it.
class ReadOnlyFolder {
public:
    // The parameter hides the member of the same name, hence this->path. Two calls are needed:
    // Linux ignores the read-only flag while it creates a bind mount, so the flag is set by
    // remounting the finished one.
    explicit ReadOnlyFolder(const QString& path) : path(path.toLocal8Bit())
    {
        mounted = mount(this->path.constData(), this->path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted &&
            mount(nullptr, this->path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            // Takes the writable bind mount off again, so that mounted is true after the
            // constructor only if the folder really became read-only.
            Release();
        }
    }
    ~ReadOnlyFolder() { Release(); }
    // A copy would unmount the same path a second time.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool IsReadOnly() const { return mounted; }
    // May be called early and again by the destructor; the flag makes the second call do nothing.
    // MNT_DETACH takes the mount out of the tree at once, even if something in it is still in use.
    void Release()
    {
        if (mounted) {
            umount2(path.constData(), MNT_DETACH);
            mounted = false;
        }
    }

private:
    // Kept as encoded bytes, because Release needs the same path again long after the
    // constructor's argument is gone.
    QByteArray path;
    bool mounted = false;
};

TEST_F(ArchiveUnitTest, ARemovalThatLeavesFilesFailsAndKeepsItsListForALaterOne)
{
    const QString archive = WriteArchiveFile({File("a.txt", "a"), File("locked/b.txt", "b")});
    UnitFor(archive)->Install(Parameters());
    // Locked only after the installation, which has to write b.txt into it. As a local it is
    // unmounted before the fixture and its tree are destroyed, even if an assertion ends the test
    // early.
    ReadOnlyFolder locked(installDir + "/locked");
    // Mounting needs a privilege that an ordinary user, or root in many containers, doesn't have.
    if (!locked.IsReadOnly()) {
        GTEST_SKIP() << "this process cannot bind-mount a folder read-only";
    }

    try {
        UnitFor(archive)->Uninstall(Parameters());
        FAIL() << "no exception";
    } catch (const Core::IO::IOException& e) {
        // Only b.txt is counted; the folder locked, which also stays, is not. The text names the
        // mount point as the reason, since the permissions of the file wouldn't explain it.
        EXPECT_EQ(e.GetReason(), QString("1 of the package's files could not be removed, the first is '%1': "
                                         "Read-only file system: the volume mounted at '%2' is read-only.")
                                     .arg(installDir + "/locked/b.txt", installDir + "/locked"));
    }
    // The removal doesn't stop at the file it cannot delete: a.txt is gone all the same.
    EXPECT_FALSE(IsPresent(installDir + "/a.txt"));
    EXPECT_TRUE(IsPresent(installDir + "/locked/b.txt"));
    EXPECT_TRUE(IsPresent(listFile)) << "the list is kept for the next removal";

    locked.Release();
    // A fresh unit finishes the work from the kept list, in which a.txt is by now an entry already
    // gone.
    UnitFor(archive)->Uninstall(Parameters());
    EXPECT_FALSE(IsPresent(installDir + "/locked"));
    EXPECT_FALSE(IsPresent(listFile));
}

} // namespace

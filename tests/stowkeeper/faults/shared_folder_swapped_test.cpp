// The installation folder is a shared prefix of another user's, in a folder
// of theirs, that holds a folder of that user's the product puts files into
// ("share"). While the real back end installs, repairs or removes as root,
// that user swaps the folder, or the installation folder itself, for a link
// to a folder of root's that holds files of the same names: the run writes,
// replaces and removes nothing through the link.
#include "tests/stowkeeper/faults/changed_under_a_run.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

struct SwapCase {
    const char* name;
    // The run that meets the swap.
    QString action;
    // Whether the product is installed before that run.
    bool installedBefore = false;
    // Files of the product deleted before the run (for a repair to bring back).
    QStringList deletedBefore;
    // The run stops at its first change of a file whose path holds this text
    // below the installation folder, and the swap happens then.
    QString stopAt;
    QMap<QString, QString> fault;
    // The installation folder is swapped rather than "share".
    bool wholeFolder = false;
    // Folders of the user's (mode 0700) in the installation folder before
    // the run; the archive has an entry for each, before its files, so the
    // run notes the folder's mode to put it back after the extraction.
    QStringList foldersBefore = {};
};

QList<TestFile> FolderEntries(const QStringList& folders)
{
    QList<TestFile> entries;
    for (const QString& folder : folders) {
        entries.append({folder + '/', QByteArray(), false});
    }
    return entries;
}

class SharedFolderSwapped : public ChangedUnderARunTest, public ::testing::WithParamInterface<SwapCase> {
protected:
    SharedFolderSwapped()
        : ChangedUnderARunTest(
              {ZipComponent(changedToolsId, FolderEntries(GetParam().foldersBefore) + toolFiles + largeFiles)})
    {
    }
};

TEST_P(SharedFolderSwapped, NothingIsWrittenOrRemovedThroughTheLink)
{
    const SwapCase& swap = GetParam();
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    const QString share = QDir(run.installDir).filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    for (const QString& folder : {prefix, run.installDir, share}) {
        GiveToHelper(folder);
    }
    const QString swapped = swap.wholeFolder ? run.installDir : share;
    // Root's folder holds files of the names the runs write and remove there.
    const TempTree outsideTree;
    const QString outside = outsideTree.MakeDir("outside");
    outsideTree.WriteFile("outside/readme.txt", "root's notes");
    outsideTree.WriteFile("outside/doc/guide.txt", "root's guide");
    outsideTree.WriteFile("outside/bin/tool", "root's tool");
    outsideTree.WriteFile("outside/share/readme.txt", "root's notes");
    outsideTree.WriteFile("outside/data/first.bin", "root's data");
    ::chmod(QFile::encodeName(outsideTree.Path()).constData(), 0755);
    const TreeSnapshot before = SnapshotTree(outside);
    const QMap<QString, QString> ownersBefore = OwnersBelow(outside);
    const QMap<QString, QString> modesBefore = ModesBelow(outside);
    for (const QString& folder : swap.foldersBefore) {
        const QString path = QDir(run.installDir).filePath(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        GiveToHelper(path);
    }

    if (swap.installedBefore) {
        const TestRunResult install = run.Run("install", changedToolsId);
        ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    }
    for (const QString& deleted : swap.deletedBefore) {
        ASSERT_TRUE(QFile::remove(QDir(run.installDir).filePath(deleted))) << deleted.toStdString();
    }
    const std::unique_ptr<QProcess> process =
        StartStoppedAt(swap.action, QDir(run.installDir).filePath(swap.stopAt), swap.fault);
    ASSERT_TRUE(IsStopped(process->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(swapped).toStdString(),
                                QFile::encodeName(outside).toStdString()),
              0);
    const TestRunResult result = Continue(*process);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(outside), before) << "the link's target is untouched\n"
                                             << result.standardError.toStdString();
    EXPECT_EQ(OwnersBelow(outside), ownersBefore);
    EXPECT_EQ(ModesBelow(outside), modesBefore);
    EXPECT_TRUE(QFileInfo(swapped).isSymLink()) << "the link itself stays";
    if (swap.action == "repair") {
        // The repair stops and says which folder changed; no copy of root's
        // stays in the folder the user moved aside.
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.standardError.contains("The folder '" + swapped + "' was changed while the repair of "))
            << result.standardError.toStdString();
        const QString aside = swapped + ".aside";
        QStringList copies;
        for (const QString& file : FilesBelow(aside)) {
            if (file.endsWith(".tmp")) {
                copies.append(file);
            }
        }
        EXPECT_EQ(copies, QStringList()) << aside.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SharedFolderSwapped,
    ::testing::Values(SwapCase{"Install", "install", false, {}, "bin/tool", {}},
                      SwapCase{"Repair", "repair", true, {"bin/tool", "share/readme.txt"}, "bin/tool", {}},
                      SwapCase{"RepairOfTheSharedFolder", "repair", true, {"data/first.bin", "share/doc/guide.txt"},
                               "data/first.bin", {}},
                      SwapCase{"Removal", "remove", true, {}, "bin/tool", {{"ZOLVA_FAULT_REMOVE", "1"}}},
                      SwapCase{"InstallOverTheUsersFolders", "install", false, {}, "bin/tool", {}, false, {"share/doc"}},
                      SwapCase{"InstallOfTheWholeFolder", "install", false, {}, "bin/tool", {}, true},
                      SwapCase{"RepairOfTheWholeFolder", "repair", true, {"bin/tool", "share/readme.txt"}, "bin/tool",
                               {}, true},
                      SwapCase{"RemovalOfTheWholeFolder", "remove", true, {}, "bin/tool", {{"ZOLVA_FAULT_REMOVE", "1"}},
                               true}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// What the user's folder holds at the name of the repair's new copy.
struct TrapCase {
    const char* name;
    // The component's type: "zip" or "cup".
    const char* type;
    // A link to root's secret file instead of the user's own file.
    bool linkToRootsSecret = false;
    // The installation folder itself is swapped rather than "share".
    bool wholeFolder = false;
};

class RepairTrap : public ChangedUnderARunTest, public ::testing::WithParamInterface<TrapCase> {
protected:
    RepairTrap() : ChangedUnderARunTest({ComponentOfType(changedToolsId, GetParam().type, toolFiles + largeFiles)}) {}
};

// The folder is swapped, once the repair has written the file's new copy
// beside its place and before it gives that copy its mode and owner, for a
// folder of the user's that holds a link to root's secret file, or a file of
// the user's, at the copy's name: neither gets the copy's mode or owner,
// the rollback removes neither, no copy of root's stays in the folder the
// user moved aside, and the repair fails naming the folder that changed.
TEST_P(RepairTrap, GetsNoModeOrOwnerOfTheRepair)
{
    const TrapCase& trapCase = GetParam();
    // The installation folder lies in a folder of the user's, who may
    // rename it.
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    const QString share = QDir(run.installDir).filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    for (const QString& folder : {prefix, run.installDir, share}) {
        GiveToHelper(folder);
    }
    const QString swapped = trapCase.wholeFolder ? run.installDir : share;
    const TempTree rootsTree;
    const QString secret = rootsTree.WriteFile("secret.key", "root's secret");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ::chmod(QFile::encodeName(rootsTree.Path()).constData(), 0755);
    const TempTree usersTree;
    const QString trapRoot = usersTree.MakeDir("trap");
    const QString trap = usersTree.MakeDir(trapCase.wholeFolder ? "trap/share/doc" : "trap/doc");
    const QString planted = QDir(trap).filePath("guide.txt.tmp");
    if (trapCase.linkToRootsSecret) {
        ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(planted).constData()), 0);
    } else {
        WriteFileAt(planted, "a guide\n");
        ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0600), 0);
    }
    ::chmod(QFile::encodeName(usersTree.Path()).constData(), 0755);
    for (QString path = planted; path.startsWith(trapRoot); path = QFileInfo(path).path()) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), changingUser, changingUser), 0);
    }
    const QString before = EntryState(trapCase.linkToRootsSecret ? secret : planted);

    const TestRunResult install = run.Run("install", changedToolsId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    for (const char* deleted : {"data/first.bin", "share/doc/guide.txt"}) {
        ASSERT_TRUE(QFile::remove(QDir(run.installDir).filePath(deleted)));
    }
    // The copies are written in the archive's order: the guide's before the
    // first data file's.
    const std::unique_ptr<QProcess> repair = StartStoppedAt("repair", QDir(run.installDir).filePath("data/first.bin"));
    ASSERT_TRUE(IsStopped(repair->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(swapped).toStdString(),
                                QFile::encodeName(trapRoot).toStdString()),
              0);
    const TestRunResult result = Continue(*repair);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(EntryState(trapCase.linkToRootsSecret ? secret : planted), before) << "mode, owner and content";
    EXPECT_TRUE(QFileInfo(planted).isSymLink() == trapCase.linkToRootsSecret) << "what the user put there stays";
    EXPECT_NE(result.exitCode, 0);
    const QString changed = "The folder '" + swapped + "' was changed while the repair of ";
    EXPECT_TRUE(result.standardError.contains(changed)) << result.standardError.toStdString();
    EXPECT_FALSE(result.standardError.contains("malformed")) << result.standardError.toStdString();
    const QString log = NamedLogFile(result.standardError);
    EXPECT_TRUE(LogTexts(log).filter(changed).size() > 0) << "the log knows it: " << log.toStdString();
    // Root's copies go, wherever the user moved the folder they were made in.
    const QString aside = swapped + ".aside";
    const QString asideShare = trapCase.wholeFolder ? QDir(aside).filePath("share") : aside;
    for (const QString& copy : {QDir(asideShare).filePath("doc/guide.txt.tmp"),
                                QDir(trapCase.wholeFolder ? aside : run.installDir).filePath("data/first.bin.tmp")}) {
        EXPECT_FALSE(IsPresent(copy)) << copy.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, RepairTrap,
                         ::testing::Values(TrapCase{"ALinkToRootsSecret", "zip", true},
                                           TrapCase{"TheUsersOwnFile", "zip", false},
                                           TrapCase{"ALinkToRootsSecretInACup", "cup", true},
                                           TrapCase{"TheUsersOwnFileInACup", "cup", false},
                                           TrapCase{"TheUsersOwnFileInTheWholeFolder", "zip", false, true},
                                           TrapCase{"ALinkToRootsSecretInTheWholeFolder", "zip", true, true},
                                           TrapCase{"TheUsersOwnFileInTheWholeFolderOfACup", "cup", false, true}),
                         [](const ::testing::TestParamInfo<TrapCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// In the user's own folder ("share"), once the repair has written the new
// copy of share/readme.txt beside it, the user puts a file of theirs at the
// copy's name: the repair gives it neither root's owner nor the package's
// mode, does not move it into place, and fails naming it.
TEST_F(ChangedUnderARunTest, ARepairGivesNothingToAFileTheUserPutAtItsCopysName)
{
    const QString share = QDir(run.installDir).filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    GiveToHelper(run.installDir);
    GiveToHelper(share);
    const TestRunResult install = run.Run("install", changedToolsId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    for (const char* deleted : {"share/readme.txt", "data/first.bin"}) {
        ASSERT_TRUE(QFile::remove(QDir(run.installDir).filePath(deleted)));
    }
    const QString copy = QDir(share).filePath("readme.txt.tmp");
    const QString users = QDir(share).filePath("users.txt");

    const std::unique_ptr<QProcess> repair = StartStoppedAt("repair", QDir(run.installDir).filePath("data/first.bin"));
    ASSERT_TRUE(IsStopped(repair->processId()));
    ASSERT_TRUE(IsPresent(copy)) << "the copy is written before the data file";
    ASSERT_EQ(RunAsUser(changingUser, changingUser,
                        [&] {
                            const QByteArray file = QFile::encodeName(users);
                            const int written = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                            if (written < 0 || ::write(written, "mine\n", 5) != 5 || ::close(written) != 0) {
                                return 2;
                            }
                            return ::rename(file.constData(), QFile::encodeName(copy).constData()) == 0 ? 0 : 3;
                        }),
              0);
    const QString before = EntryState(copy);
    const TestRunResult result = Continue(*repair);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(EntryState(copy), before) << "the user's file keeps its owner, mode and content";
    EXPECT_FALSE(IsPresent(QDir(share).filePath("readme.txt"))) << "and is not moved into place";
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains("'" + copy + "' was changed while the repair of "))
        << result.standardError.toStdString();
    EXPECT_FALSE(IsPresent(QDir(run.installDir).filePath("data/first.bin.tmp"))) << "root's other copy goes";
}

} // namespace

namespace {

class CupRepairOfAFolderInTheWay : public ChangedUnderARunTest {
protected:
    CupRepairOfAFolderInTheWay() : ChangedUnderARunTest({ComponentOfType(changedToolsId, "cup", toolFiles)}) {}
};

// The user has put a link where the package's folder share/doc belongs (in
// "share", a folder of theirs); as the repair removes that link to put the
// folder back, the user swaps "share" for a link to a folder of root's that
// holds a file named "doc": the repair neither removes that file nor makes
// a folder there, and fails naming the folder that changed.
TEST_F(CupRepairOfAFolderInTheWay, RemovesAndMakesNothingThroughALinkSwappedInMeanwhile)
{
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    const QString share = QDir(run.installDir).filePath("share");
    ASSERT_TRUE(QDir().mkpath(share));
    for (const QString& folder : {prefix, run.installDir, share}) {
        GiveToHelper(folder);
    }
    const TempTree rootsTree;
    const QString outside = rootsTree.MakeDir("outside");
    rootsTree.WriteFile("outside/doc", "root's doc");
    ::chmod(QFile::encodeName(rootsTree.Path()).constData(), 0755);
    const TreeSnapshot before = SnapshotTree(outside);
    const TestRunResult install = run.Run("install", changedToolsId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const QString doc = QDir(share).filePath("doc");
    ASSERT_EQ(RunAsUser(changingUser, changingUser,
                        [&] {
                            const QByteArray native = QFile::encodeName(doc);
                            return ::rename(native.constData(), (native + ".old").constData()) == 0 &&
                                           ::symlink("/nonexistent", native.constData()) == 0
                                       ? 0
                                       : 2;
                        }),
              0);

    const std::unique_ptr<QProcess> repair = StartStoppedAt("repair", doc, {{"ZOLVA_FAULT_REMOVE", "1"}});
    ASSERT_TRUE(IsStopped(repair->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(share).toStdString(),
                                QFile::encodeName(outside).toStdString()),
              0);
    const TestRunResult result = Continue(*repair);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(outside), before) << "root's file stays and nothing is made beside it\n"
                                             << result.standardError.toStdString();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains("The folder '" + share + "' was changed while the repair of "))
        << result.standardError.toStdString();
}

} // namespace

namespace {

const QString addedId = "zolva.changed.libraries";

// A folder an install makes in an installation folder another user may
// write to, swapped by that user for a link right after it was made.
struct MadeFolderCase {
    const char* name;
    // The components' type: "zip", "tgz" or "cup".
    const char* type;
    // The link leads to a folder of the user's rather than one of root's.
    bool toUsersFolder = false;
    // A second component is added to the installed first one (as a
    // modification does): its folder "lib" is swapped, not "bin".
    bool addedComponent = false;
    // The swap comes once the run has begun to write the first file into
    // the folder, rather than right after the folder was made.
    bool atTheFirstWrite = false;
};

class FolderMadeByTheInstall : public ChangedUnderARunTest, public ::testing::WithParamInterface<MadeFolderCase> {
protected:
    FolderMadeByTheInstall()
        : ChangedUnderARunTest({ComponentOfType(changedToolsId, GetParam().type, toolFiles + largeFiles),
                                ComponentOfType(addedId, GetParam().type, libraryFiles)})
    {
    }
};

// The run makes "bin" (or "lib") in the user's installation folder; right
// after it made it, or once it has begun to write a file into it, the user
// renames it away and puts a link in its place to a folder that holds files
// of the names the run writes there: nothing is written, replaced or
// removed through the link, the user's own files stay as they were, the run
// fails naming the folder that changed, and what it wrote goes, wherever
// the user moved the folder.
TEST_P(FolderMadeByTheInstall, NothingIsWrittenThroughALinkPutInItsPlace)
{
    const MadeFolderCase& swap = GetParam();
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    ASSERT_TRUE(QDir().mkpath(run.installDir));
    for (const QString& folder : {prefix, run.installDir}) {
        GiveToHelper(folder);
    }
    const QString usersNotes = QDir(run.installDir).filePath("notes.txt");
    WriteFileAt(usersNotes, "the user's notes\n");
    GiveToHelper(usersNotes);

    const TempTree targetTree;
    const QString target = targetTree.MakeDir("target");
    for (const char* name : {"tool", "libone.so", "tool.tmp", "libone.so.tmp"}) {
        targetTree.WriteFile(QString("target/") + name, "what was there\n");
    }
    ::chmod(QFile::encodeName(targetTree.Path()).constData(), 0755);
    if (swap.toUsersFolder) {
        for (const QString& file : FilesBelow(target)) {
            GiveToHelper(QDir(target).filePath(file));
        }
        GiveToHelper(target);
    }

    const QString id = swap.addedComponent ? addedId : changedToolsId;
    if (swap.addedComponent) {
        const TestRunResult first = run.Run("install", changedToolsId);
        ASSERT_EQ(first.exitCode, 0) << first.standardError.toStdString();
    }
    const TreeSnapshot installedBefore = SnapshotTree(run.installDir);
    const TreeSnapshot targetBefore = SnapshotTree(target);
    const QMap<QString, QString> ownersBefore = OwnersBelow(target);
    const QMap<QString, QString> modesBefore = ModesBelow(target);
    const QString notesBefore = EntryState(usersNotes);

    const QString made = QDir(run.installDir).filePath(swap.addedComponent ? "lib" : "bin");
    const std::unique_ptr<QProcess> process =
        swap.atTheFirstWrite ? StartStoppedAt("install", made + '/', {}, id)
                             : StartStoppedAt("install", made, {{"ZOLVA_FAULT_MKDIR", "1"}}, id);
    ASSERT_TRUE(IsStopped(process->processId()));
    ASSERT_TRUE(QFileInfo(made).isDir()) << "the run stops once it made the folder";
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(made).toStdString(),
                                QFile::encodeName(target).toStdString()),
              0);
    const TestRunResult result = Continue(*process);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(target), targetBefore) << "the link's target is untouched\n"
                                                  << result.standardError.toStdString();
    EXPECT_EQ(OwnersBelow(target), ownersBefore);
    EXPECT_EQ(ModesBelow(target), modesBefore);
    EXPECT_EQ(EntryState(usersNotes), notesBefore) << "the user's file stays as it was";
    EXPECT_TRUE(QFileInfo(made).isSymLink()) << "the link itself stays";
    EXPECT_NE(result.exitCode, 0);
    const QString changed = "The folder '" + made + "' was changed while the installation of ";
    EXPECT_TRUE(result.standardError.contains(changed)) << result.standardError.toStdString();
    const QString log = NamedLogFile(result.standardError);
    EXPECT_TRUE(LogTexts(log).filter(changed).size() > 0) << "the log knows it: " << log.toStdString();
    // What the run wrote into the folder it made goes, wherever the user
    // moved it, and so does that folder once the run held it. (A folder
    // swapped in the instant between its making and its opening is never
    // the run's to find again: it stays, empty.)
    const QString aside = made + ".aside";
    EXPECT_EQ(FilesBelow(aside), QStringList());
    if (swap.atTheFirstWrite) {
        EXPECT_FALSE(IsPresent(aside));
    }
    if (swap.addedComponent) {
        // The installed component keeps its files.
        TreeSnapshot installed = SnapshotTree(run.installDir);
        installed.remove("lib");
        installed.remove("lib.aside");
        EXPECT_EQ(installed, installedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Installs, FolderMadeByTheInstall,
                         ::testing::Values(MadeFolderCase{"Zip", "zip"}, MadeFolderCase{"Tgz", "tgz"},
                                           MadeFolderCase{"Cup", "cup"},
                                           MadeFolderCase{"ZipIntoTheUsersFolder", "zip", true},
                                           MadeFolderCase{"CupIntoTheUsersFolder", "cup", true},
                                           MadeFolderCase{"ZipAddedComponent", "zip", false, true},
                                           MadeFolderCase{"TgzAddedComponent", "tgz", true, true},
                                           MadeFolderCase{"CupAddedComponent", "cup", false, true},
                                           MadeFolderCase{"ZipAtTheFirstWrite", "zip", false, false, true},
                                           MadeFolderCase{"TgzAtTheFirstWrite", "tgz", true, false, true},
                                           MadeFolderCase{"CupAtTheFirstWrite", "cup", false, false, true},
                                           MadeFolderCase{"ZipAddedAtTheFirstWrite", "zip", true, true, true},
                                           MadeFolderCase{"CupAddedAtTheFirstWrite", "cup", true, true, true}),
                         [](const ::testing::TestParamInfo<MadeFolderCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// The repair makes the missing folder share/doc before it extracts the
// copies of what is missing; right then the user swaps the whole
// installation folder for a link to a folder of theirs laid out alike, with
// a file of theirs at the name of a copy: no copy of root's is written into
// the user's folder, their file stays, the repair fails naming
// the installation folder, and the copies it wrote go from where the user
// moved the installation folder.
TEST_F(ChangedUnderARunTest, ARepairWritesNothingIntoAFolderSwappedInBeforeItsExtraction)
{
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    ASSERT_TRUE(QDir().mkpath(run.installDir));
    for (const QString& folder : {prefix, run.installDir}) {
        GiveToHelper(folder);
    }
    const TempTree usersTree;
    const QString trap = usersTree.MakeDir("trap");
    usersTree.WriteFile("trap/share/doc/notes.txt", "the user's notes\n");
    usersTree.WriteFile("trap/share/doc/guide.txt.tmp", "the user's draft\n");
    usersTree.WriteFile("trap/data/mine.bin", "the user's data\n");
    ::chmod(QFile::encodeName(usersTree.Path()).constData(), 0755);
    for (const QString& file : FilesBelow(trap)) {
        for (QString path = QDir(trap).filePath(file); path.startsWith(trap); path = QFileInfo(path).path()) {
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), changingUser, changingUser), 0);
        }
    }
    const TreeSnapshot trapBefore = SnapshotTree(trap);
    const QMap<QString, QString> ownersBefore = OwnersBelow(trap);

    const TestRunResult install = run.Run("install", changedToolsId);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    ASSERT_TRUE(QDir(QDir(run.installDir).filePath("share/doc")).removeRecursively());
    ASSERT_TRUE(QFile::remove(QDir(run.installDir).filePath("data/first.bin")));

    const std::unique_ptr<QProcess> repair =
        StartStoppedAt("repair", QDir(run.installDir).filePath("share/doc"), {{"ZOLVA_FAULT_MKDIR", "1"}});
    ASSERT_TRUE(IsStopped(repair->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(run.installDir).toStdString(),
                                QFile::encodeName(trap).toStdString()),
              0);
    const TestRunResult result = Continue(*repair);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(trap), trapBefore) << result.standardError.toStdString();
    EXPECT_EQ(OwnersBelow(trap), ownersBefore);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains("The folder '" + run.installDir + "' was changed while the repair of "))
        << result.standardError.toStdString();
    EXPECT_EQ(TemporaryFilesBelow(run.installDir + ".aside"), QStringList());
}

} // namespace

namespace {

// A cup whose files go to a folder of its own below the installation
// folder ("opt/tools"), which the install makes.
TestUnifiedPackage CupInItsOwnFolder()
{
    TestUnifiedPackage component = ComponentOfType(changedToolsId, "cup", toolFiles);
    QList<TestFile> members;
    for (const TestFile& file : toolFiles) {
        members.append({"root/" + file.name, file.content, file.executable});
    }
    component.payloads = {TestPayload::Cup("content.cup", members, {{"root", "[InstallDir]/opt/tools"}})};
    return component;
}

class CupMappedFolderSwapped : public ChangedUnderARunTest {
protected:
    CupMappedFolderSwapped() : ChangedUnderARunTest({CupInItsOwnFolder()}) {}
};

// As the install makes the cup's mapped folder opt/tools in the user's
// installation folder, the user swaps "opt", just made, for a link to a
// folder of theirs: no folder is made there, the install fails naming
// "opt", and the user's folder stays as it was.
TEST_F(CupMappedFolderSwapped, NoMappedFolderIsMadeThroughALink)
{
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    ASSERT_TRUE(QDir().mkpath(run.installDir));
    for (const QString& folder : {prefix, run.installDir}) {
        GiveToHelper(folder);
    }
    const TempTree usersTree;
    const QString trap = usersTree.MakeDir("trap");
    usersTree.WriteFile("trap/notes.txt", "the user's notes\n");
    ::chmod(QFile::encodeName(usersTree.Path()).constData(), 0755);
    GiveToHelper(trap);
    GiveToHelper(QDir(trap).filePath("notes.txt"));
    const TreeSnapshot trapBefore = SnapshotTree(trap);

    const QString opt = QDir(run.installDir).filePath("opt");
    const std::unique_ptr<QProcess> install = StartStoppedAt("install", opt, {{"ZOLVA_FAULT_MKDIR", "1"}});
    ASSERT_TRUE(IsStopped(install->processId()));
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(opt).toStdString(), QFile::encodeName(trap).toStdString()),
              0);
    const TestRunResult result = Continue(*install);

    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(SnapshotTree(trap), trapBefore) << result.standardError.toStdString();
    EXPECT_TRUE(QFileInfo(opt).isSymLink()) << "the link itself stays";
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.contains("The folder '" + opt + "' was changed while the installation of "))
        << result.standardError.toStdString();
}

} // namespace

namespace {

class KilledInstallFolderSwapped : public ChangedUnderARunTest {};

// An install is killed right after it made "bin" in the user's installation
// folder; the user then swaps "bin" for a link to a folder of root's. The
// next run, which removes what the killed one made, leaves the link and
// what it leads to as they are.
TEST_F(KilledInstallFolderSwapped, TheNextRunsCleanupLeavesTheLinkPutWhereItMadeAFolder)
{
    const QString prefix = QDir(run.package.Root()).filePath("prefix");
    run.installDir = QDir(prefix).filePath("install");
    ASSERT_TRUE(QDir().mkpath(run.installDir));
    for (const QString& folder : {prefix, run.installDir}) {
        GiveToHelper(folder);
    }
    const TempTree targetTree;
    const QString target = targetTree.MakeDir("target");
    targetTree.WriteFile("target/tool", "root's tool\n");
    ::chmod(QFile::encodeName(targetTree.Path()).constData(), 0755);
    const TreeSnapshot before = SnapshotTree(target);

    const QString bin = QDir(run.installDir).filePath("bin");
    const std::unique_ptr<QProcess> killed = StartStoppedAt("install", bin, {{"ZOLVA_FAULT_MKDIR", "1"}});
    ASSERT_TRUE(IsStopped(killed->processId()));
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(BackEndRun::Finish(*killed).crashed);
    ASSERT_EQ(SwapFolderForLink(changingUser, QFile::encodeName(bin).toStdString(),
                                QFile::encodeName(target).toStdString()),
              0);
    const TestRunResult next = run.Run("install", changedToolsId);

    EXPECT_TRUE(QFileInfo(bin).isSymLink()) << next.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(target), before);
    EXPECT_TRUE(LogTexts(NamedLogFile(next.standardError))
                    .filter("leaves '" + bin + "': it is no longer the folder the installation made")
                    .size() > 0);
}

} // namespace

/*
 * Unpacks archives built on the spot into temporary folders through the IArchive interface, and
 * checks both the disk and what the handler reports: status, error message, file list, digests,
 * progress and completion. Helpers at the top build the archives and the expected target names. A
 * synchronous call has its result ready in the handler when it returns; an asynchronous one is
 * mostly observed through ArchiveSignals, which waits for the completion. A recurring rule is that
 * a failed, cancelled or rolled back extraction removes what it created and leaves in place what
 * was there before.
 */
#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "tests/support/archive_builder.h"
#include "tests/core/archive_test_support.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using Core::Archive::ArchiveFactory;
using Core::Archive::IArchive;
using Testing::ArchiveMember;
using Kind = Testing::ArchiveMember::Kind;

namespace {

std::unique_ptr<IArchive> NewHandler()
{
    return ArchiveFactory::CreateArchiveHandler("libarchive");
}

// The pax format can carry names longer than a classic tar header has room for, which the test of
// the path limits depends on.
QString WriteTgz(const Testing::TempTree& tree, const QString& name, const QList<ArchiveMember>& members)
{
    const QString path = tree.Join(name);
    Testing::WriteArchive(path, "pax", "gzip", members);
    return path;
}

// An uncompressed tar whose members after the first `intact` are damaged: a
// pass that reads on past them fails.
QString WriteTarWithDamagedTail(const Testing::TempTree& tree, const QList<ArchiveMember>& members, int intact)
{
    const QString path = tree.Join("damaged-tail.tar");
    Testing::WriteArchive(path, "ustar", "", members);
    QByteArray bytes = Testing::ReadFile(path);
    qsizetype offset = 0;
    for (int i = 0; i < intact; ++i) {
        // A member takes one header block of 512 bytes plus its content rounded up to whole
        // blocks. A content of 7 bytes gives 512 + 512 = 1024, so after two such members the next
        // header starts at 2048; an empty content adds the header alone. This holds for short
        // names, which need no extra header.
        offset += 512 + (members[i].content.size() + 511) / 512 * 512;
    }
    // The checksum field is 8 bytes long at offset 148 of the header, and replacing it with as
    // many bytes keeps the rest in place. The length is passed because the text holds a NUL. Zero
    // never matches, since the sum counts the field itself as eight spaces, which is 256 already.
    bytes.replace(offset + 148, 8, "0000000\0", 8);  // a wrong header checksum
    Testing::WriteFileAt(path, bytes);
    return path;
}

// Builds the list that GetFilesList is compared with. absoluteFilePath joins without tidying, so a
// folder entry such as "dir/" keeps its trailing slash, and the order of the names is kept.
QList<QString> AbsoluteTargets(const QString& destination, const QList<QString>& names)
{
    QList<QString> targets;
    for (const QString& name : names) {
        targets.append(QDir(destination).absoluteFilePath(name));
    }
    return targets;
}

// Asks whether two paths lead to one file on the disk, not whether their contents are equal, so a
// copy made in place of a hard link is told apart.
bool SameFile(const QString& a, const QString& b)
{
    return std::filesystem::equivalent(a.toStdString(), b.toStdString());
}

// The order is part of the data: tests compare the file list with it, and "hard" has to follow
// "dir/sub/deep.bin", because a hard link in a tar names an entry that came before it. Names of
// folders end in a slash.
const QList<ArchiveMember> sampleMembers = {
    {"top.txt", Kind::File, "top\n", {}},
    {"dir/", Kind::Directory, {}, {}},
    {"dir/sub/", Kind::Directory, {}, {}},
    {"dir/sub/deep.bin", Kind::File, QByteArray(70000, '\x5a'), {}},
    {"empty", Kind::File, {}, {}},
    {"link", Kind::Symlink, {}, "top.txt"},
    {"hard", Kind::Hardlink, {}, "dir/sub/deep.bin"},
};

QList<QString> NamesOf(const QList<ArchiveMember>& members)
{
    QList<QString> names;
    for (const ArchiveMember& member : members) {
        names.append(member.name);
    }
    return names;
}

}  // namespace

TEST(ArchiveFactory, CreatesOnlyTheHandlerOfItsExactName)
{
    EXPECT_NE(ArchiveFactory::CreateArchiveHandler("libarchive"), nullptr);
    // The name has to match exactly: another case, an empty name, the name of a format and a
    // trailing space are refused. An unknown name throws; it does not give a null handler.
    for (const char* name : {"Libarchive", "", "zip", "libarchive "}) {
        try {
            ArchiveFactory::CreateArchiveHandler(name);
            // Records the failure without leaving the loop, so the remaining names are still
            // tried.
            ADD_FAILURE() << "accepted '" << name << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("DecompressorFactory::buildDecompressor: Unknown decompressor: ") + name);
        }
    }
}

TEST(ArchiveExtraction, ExtractCreatesTheDestinationAndListsEveryTargetInArchiveOrder)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    const QString destination = tree.Join("new/level/dest");
    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->Interrupt();  // lost: an operation starts from a cleared mark, and synchronous ones never look
    handler->Extract(archivePath, destination);

    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_TRUE(handler->GetErrorMessage().isEmpty());
    // The list has one target for each member, folders and links included, not only regular files.
    EXPECT_EQ(handler->GetFilesList(), AbsoluteTargets(destination, NamesOf(sampleMembers)));
    EXPECT_EQ(Testing::ReadFile(destination + "/top.txt"), "top\n");
    EXPECT_EQ(Testing::ReadFile(destination + "/dir/sub/deep.bin"), QByteArray(70000, '\x5a'));
    EXPECT_EQ(QFileInfo(destination + "/empty").size(), 0);
    // The archive stores the relative target "top.txt"; symLinkTarget returns it as an absolute
    // path counted from the folder of the link, hence the full path expected here.
    EXPECT_EQ(QFileInfo(destination + "/link").symLinkTarget(), destination + "/top.txt");
    // The hard link names an entry of the archive, not a path of the current folder.
    EXPECT_TRUE(SameFile(destination + "/hard", destination + "/dir/sub/deep.bin"));
}

TEST(ArchiveExtraction, EveryWrittenRegularFileHasTheDigestOfWhatIsOnDisk)
{
    Testing::TempTree tree;
    QByteArray large(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) {
        // A fixed pattern that is the same on each run: index 0 gives 0, and index 1 gives
        // 2654435761 >> 13 = 324027, whose low byte is 187. The index has 64 bits, so the product
        // does not overflow for 3 << 20 bytes.
        large[i] = char((i * 2654435761u) >> 13);
    }
    const QList<ArchiveMember> members = sampleMembers + QList<ArchiveMember>{{"large.bin", Kind::File, large, {}, -1}};
    // The same members go through a compressed tar and a zip, because the digests must not depend
    // on the format. Each format gets its own destination, and so starts from an empty one.
    for (const auto& [format, filter] : {std::pair("pax", "gzip"), std::pair("zip", "")}) {
        SCOPED_TRACE(format);
        const QString archivePath = tree.Join(QString("digests.%1").arg(format));
        Testing::WriteArchive(archivePath, format, filter, members);
        const QString destination = tree.Join(QString("out-%1").arg(format));
        const std::unique_ptr<IArchive> handler = NewHandler();
        handler->Extract(archivePath, destination);
        ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();

        // Each regular file written, by its first name (a second name of the
        // same file is a link: the data went to the disk once).
        QMap<QString, QString> expected;  // target -> "size:sha256"
        QList<std::pair<dev_t, ino_t>> seen;
        for (const QString& target : handler->GetFilesList()) {
            struct stat status {};
            // lstat looks at the link itself, so a symbolic link is not taken for the regular file
            // it names. The pair of device and inode finds the second name of a file already seen,
            // which is how "hard" drops out after deep.bin.
            if (::lstat(QFile::encodeName(target).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
                seen.contains(std::pair(status.st_dev, status.st_ino))) {
                continue;
            }
            seen.append({status.st_dev, status.st_ino});
            const QByteArray onDisk = Testing::ReadFile(target);
            expected.insert(target, QString("%1:%2").arg(onDisk.size()).arg(QString::fromLatin1(
                                        QCryptographicHash::hash(onDisk, QCryptographicHash::Sha256).toHex())));
        }
        // top.txt, deep.bin, empty and large.bin make four. The check keeps the comparison below
        // from passing on two maps that are both empty.
        ASSERT_GE(expected.size(), 4);
        QMap<QString, QString> digests;
        const auto written = handler->GetWrittenFileDigests();
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            digests.insert(it.key(), QString("%1:%2").arg(it->size).arg(it->sha256));
        }
        // Comparing whole maps finds a digest too many as well as one that is missing or wrong.
        EXPECT_EQ(digests, expected) << "links and folders have none, files the digest of their content";

        // The digests describe files of the last extraction, so they have to go together with the
        // files.
        handler->Rollback();
        EXPECT_TRUE(handler->GetWrittenFileDigests().isEmpty());
    }
}

TEST(ArchiveExtraction, RollbackAfterSuccessRestoresTheTreeExactly)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    // Taken after the archive was written, so the archive itself belongs to both snapshots and
    // only the extraction can make them differ.
    const Testing::TreeSnapshot before = Testing::SnapshotTree(tree.Path());
    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->Extract(archivePath, tree.Join("made/dest"));
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success);
    // Makes sure that the extraction changed the tree at all; otherwise the comparison after the
    // rollback would prove nothing.
    ASSERT_NE(Testing::SnapshotTree(tree.Path()), before);

    handler->Rollback();
    EXPECT_EQ(Testing::SnapshotTree(tree.Path()), before) << "the destination and its new parent go too";
    EXPECT_TRUE(handler->GetFilesList().isEmpty());
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success) << "rollback reports nothing";
}

TEST(ArchiveExtraction, FailedExtractionRemovesOnlyWhatItCreated)
{
    Testing::TempTree tree;
    // The hard link without a target comes last, so the other entries are already written when the
    // failure happens. "new/deep/file.txt" has no folder entries of its own: the folders "new" and
    // "new/deep" are made on the way and have to be removed as well.
    const QString archivePath = WriteTgz(tree, "overlap.tgz",
                                         {{"keep.txt", Kind::File, "new content\n", {}},
                                          {"old/", Kind::Directory, {}, {}},
                                          {"old/added.txt", Kind::File, "added\n", {}},
                                          {"new/deep/file.txt", Kind::File, "new\n", {}},
                                          {"broken", Kind::Hardlink, {}, "not-in-archive"}});
    const QString destination = tree.MakeDir("installed");
    tree.WriteFile("installed/keep.txt", "old content\n");
    tree.WriteFile("installed/old/mine.txt", "mine\n");
    // An empty folder that was there before must survive too, so the cleanup cannot simply remove
    // whatever folder is empty.
    tree.MakeDir("installed/empty-before");
    const Testing::TreeSnapshot before = Testing::SnapshotTree(destination);

    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->Extract(archivePath, destination);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(handler->GetErrorMessage().startsWith("extract::archive_read_extract failed with: "))
        << handler->GetErrorMessage().toStdString();

    // What was there before is still there (keep.txt with what the archive
    // wrote into it); what the extraction added is gone.
    const Testing::TreeSnapshot after = Testing::SnapshotTree(destination);
    // Equal keys mean that nothing was added and nothing is lost. Whole snapshots cannot be
    // compared, because keep.txt has new content.
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(Testing::ReadFile(destination + "/keep.txt"), "new content\n");
    EXPECT_EQ(after.value("old/mine.txt"), before.value("old/mine.txt"));
}

TEST(ArchiveExtraction, AnEntryThatCannotBeWrittenFailsAndTakesTheEarlierOnesBack)
{
    Testing::TempTree tree;
    const QString archivePath =
        WriteTgz(tree, "second-fails.tgz",
                 {{"first.txt", Kind::File, "first\n", {}}, {"second", Kind::Hardlink, {}, "no-such-entry"}});
    // Unlike in the test before, the destination does not exist yet, so taking back the first
    // entry includes the folder itself.
    const QString destination = tree.Join("dest");
    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->Extract(archivePath, destination);

    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(handler->GetErrorMessage().startsWith("extract::archive_read_extract failed with: -20; "))
        << handler->GetErrorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(destination + "/first.txt"));
    EXPECT_FALSE(QFileInfo::exists(destination)) << "the destination was made by the extraction";
    EXPECT_TRUE(handler->GetFilesList().isEmpty());
}

TEST(ArchiveExtraction, ExtractFilesWritesOnlyTheNamedEntriesAndFailsForMissingOnes)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    const std::unique_ptr<IArchive> handler = NewHandler();

    const QString destination = tree.Join("chosen");
    handler->ExtractFile("dir/sub/deep.bin", archivePath, destination);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success);
    // Only the requested entry is listed, although the disk also gets the folders "dir" and
    // "dir/sub" that it needs.
    EXPECT_EQ(handler->GetFilesList(), QList<QString>({destination + "/dir/sub/deep.bin"}));
    EXPECT_EQ(Testing::SnapshotTree(destination).keys(), QList<QString>({"dir", "dir/sub", "dir/sub/deep.bin"}));

    // One requested name is missing: an error without a reason, rolled back.
    const QString missingCase = tree.Join("missing-case");
    // The same handler is used again, and the new operation replaces the status and the list of
    // the one before. As the error carries no message, a caller has to look at the status and
    // cannot treat an empty message as success.
    handler->ExtractFiles({"top.txt", "not-there"}, archivePath, missingCase);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(handler->GetErrorMessage().isEmpty());
    EXPECT_TRUE(handler->GetFilesList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missingCase));

    // A destination that existed before keeps its content and stays.
    tree.WriteFile("existing/own.txt", "own\n");
    // top.txt is in the archive and own.txt is not, so a snapshot that holds own.txt alone shows
    // that the written entry was taken back.
    handler->ExtractFiles({"top.txt", "not-there"}, archivePath, tree.Join("existing"));
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_EQ(Testing::SnapshotTree(tree.Join("existing")).keys(), QList<QString>({"own.txt"}));
}

TEST(ArchiveExtraction, ExtractIntoAPathThatIsAFileFails)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    const QString blocker = tree.WriteFile("blocker", "a file\n");
    const std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());

    // A path below a regular file can never become a folder, so the extraction fails before it
    // writes an entry. The asynchronous form delivers status and message together as one pair.
    handler->ExtractAsync(archivePath, blocker + "/dest");
    ASSERT_TRUE(received.WaitForCompletion());
    // The message names the destination with a slash added at its end, although it was passed
    // without one.
    EXPECT_EQ(received.completions.first(),
              qMakePair(ReturnCode::Error, "cannot create destination directory " + blocker + "/dest/"));
    EXPECT_EQ(Testing::ReadFile(blocker), "a file\n");
}

TEST(ArchiveExtraction, MappingWritesEachEntryToItsTargetAndStopsReadingAfterTheLast)
{
    Testing::TempTree tree;
    const QList<ArchiveMember> members = {{"wanted.txt", Kind::File, "wanted\n", {}},
                                          {"second.txt", Kind::File, "second\n", {}},
                                          {"after.txt", Kind::File, "after\n", {}}};
    // Two members stay intact and both are mapped below, so the damage begins exactly where a pass
    // that has found its last entry may stop.
    const QString archivePath = WriteTarWithDamagedTail(tree, members, 2);
    const std::unique_ptr<IArchive> handler = NewHandler();

    // Neither "elsewhere" nor "other" exists, so the pass has to make the folders of its targets,
    // each target having its own.
    const QString first = tree.Join("elsewhere/first copy.txt");
    const QString second = tree.Join("other/second.txt");
    handler->ExtractFilesWithMapping({{"wanted.txt", first}, {"second.txt", second}}, archivePath);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_EQ(handler->GetFilesList(), QList<QString>({first, second}));
    EXPECT_EQ(Testing::ReadFile(first), "wanted\n");
    EXPECT_EQ(Testing::ReadFile(second), "second\n");

    // Reading on would have met the damaged header.
    handler->Extract(archivePath, tree.Join("everything"));
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(handler->GetErrorMessage().contains("Damaged tar archive"));
}

TEST(ArchiveExtraction, AFilteredPassStopsReadingABigTgzThatIsStillBeingInflated)
{
    // Far more than is inflated ahead of the reader: the pass stops while
    // the inflating thread waits to hand over more, and must not wait for it.
    Testing::TempTree tree;
    // Equal bytes pack very well, so the archive stays small on the disk while 48 << 20 = 50331648
    // bytes are left to inflate behind the wanted entry. That entry has to come first for the pass
    // to stop early.
    const QString archivePath =
        WriteTgz(tree, "big.tgz",
                 {{"wanted.txt", Kind::File, "wanted\n", {}}, {"big.bin", Kind::File, QByteArray(48 << 20, 'z'), {}}});
    const std::unique_ptr<IArchive> handler = NewHandler();

    const QString target = tree.Join("out/wanted.txt");
    handler->ExtractFilesWithMapping({{"wanted.txt", target}}, archivePath);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_EQ(Testing::ReadFile(target), "wanted\n");
    EXPECT_FALSE(QFileInfo::exists(tree.Join("out/big.bin")));
}

TEST(ArchiveExtraction, MappedHardLinksFollowTheTargetTheirEntryWasWrittenTo)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(
        tree, "linked.tgz", {{"data.bin", Kind::File, "payload\n", {}}, {"alias", Kind::Hardlink, {}, "data.bin"}});
    const std::unique_ptr<IArchive> handler = NewHandler();

    const QString data = tree.Join("a/data.bin");
    const QString alias = tree.Join("b/alias");
    // The link names "data.bin" as the archive knows it, while the file now lies at a/data.bin.
    // The pass has to translate the name through the mapping to join the two.
    handler->ExtractFilesWithMapping({{"data.bin", data}, {"alias", alias}}, archivePath);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_TRUE(SameFile(data, alias));

    // Without its target written by the same pass the link has nothing
    // inside to point at.
    const QString lonely = tree.Join("c/alias");
    // a/data.bin is still on the disk from the first call, yet it does not count: only what the
    // same pass wrote can be the target of a link.
    handler->ExtractFilesWithMapping({{"alias", lonely}}, archivePath);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_EQ(handler->GetErrorMessage(), "extract::archive_read_extract failed with: -25; Hard link 'alias' points "
                                          "to 'data.bin', which this extraction did not write");
    EXPECT_FALSE(QFileInfo::exists(lonely));
}

// A mapped pass works in the folder that holds its targets: the modes of its
// folders, which are set when the writer is done, still reach the folders
// the pass wrote, and the thread comes back to where it was.
TEST(ArchiveExtraction, AMappedPassSetsItsFoldersModesAtTheEndAndReturnsToItsWorkingFolder)
{
    Testing::TempTree tree;
    ArchiveMember readOnly{"ro/", Kind::Directory, {}, {}};
    // Mode 0500 has no write permission, so it differs clearly from what a new folder usually
    // gets, and the check below can tell whether it was applied.
    readOnly.permissions = 0500;
    const QString archivePath =
        WriteTgz(tree, "mapped.tgz", {readOnly, {"one.txt", Kind::File, "one\n", {}}, {"two.txt", Kind::File, "two\n", {}}});
    tree.MakeDir("out/a");
    // Remembered before the handler is made, for the comparison after the pass.
    const QString before = QDir::currentPath();
    const std::unique_ptr<IArchive> handler = NewHandler();

    const QString folder = tree.Join("out/a/ro");
    const QString one = tree.Join("out/a/one.txt");
    const QString two = tree.Join("out/b/deeper/two.txt");
    // The key of a folder carries the trailing slash of its entry name, while its target is given
    // without one. The targets lie in different folders, and "out/b/deeper" has to be made first.
    handler->ExtractFilesWithMapping({{"ro/", folder}, {"one.txt", one}, {"two.txt", two}}, archivePath);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_EQ(Testing::ReadFile(one), "one\n");
    EXPECT_EQ(Testing::ReadFile(two), "two\n");
    struct stat status;
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &status), 0);
    // The mask 07777 keeps the permission bits together with setuid, setgid and sticky, and drops
    // the bits for the file type.
    EXPECT_EQ(status.st_mode & 07777, 0500u);
    EXPECT_EQ(QDir::currentPath(), before);
    // Had the pass written a name relative to the folder it started in, the entry would turn up
    // here.
    EXPECT_FALSE(QFileInfo::exists(QDir(before).filePath("ro")));
    EXPECT_FALSE(QFileInfo::exists(QDir(before).filePath("one.txt")));
}

// A folder of a mapped target that becomes a link while the pass runs is not
// written through, whatever folder the pass works in.
TEST(ArchiveExtraction, AMappedTargetsFolderSwappedForALinkDuringThePassIsNotWrittenThrough)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(
        tree, "swap.tgz", {{"one.txt", Kind::File, "one\n", {}}, {"two.txt", Kind::File, "two\n", {}}});
    tree.MakeDir("out/a");
    tree.MakeDir("out/b");
    const QString elsewhere = tree.MakeDir("elsewhere");
    const std::unique_ptr<IArchive> handler = NewHandler();
    // The hook is called with the name of an entry before that entry is written, which puts the
    // swap at an exact moment: one.txt is on the disk and two.txt is not. It returns true so that
    // the pass goes on.
    handler->SetBeforeWrite([&](const QString& name) {
        if (name == "two.txt") {
            // The folder is renamed and not deleted, so it lives on as "b-moved". The checks below
            // can then show that two.txt arrived neither through the link nor in the moved folder.
            std::filesystem::rename(tree.Join("out/b").toStdString(), tree.Join("out/b-moved").toStdString());
            std::filesystem::create_directory_symlink(elsewhere.toStdString(), tree.Join("out/b").toStdString());
        }
        return true;
    });

    handler->ExtractFilesWithMapping({{"one.txt", tree.Join("out/a/one.txt")}, {"two.txt", tree.Join("out/b/two.txt")}},
                                     archivePath);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/two.txt"));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("out/b-moved/two.txt")));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("out/a/one.txt")));  // taken back with the failed pass
}

// The modes and times of folder entries are given once the pass has written
// everything below them; a folder on the way swapped for a link by then
// leads neither to the folder the link names.
TEST(ArchiveExtraction, AFolderSwappedForALinkAfterItsEntryGetsNoModeOrTimesThroughTheLink)
{
    Testing::TempTree tree;
    // "share/doc" gets 0500, which denies writing. Set as soon as the entry is read, it would keep
    // an ordinary user from writing guide.txt into it, which is why the modes have to wait.
    const QString archivePath = WriteTgz(tree, "modes.tgz",
                                         {{"share/", Kind::Directory, {}, {}, 0700},
                                          {"share/doc/", Kind::Directory, {}, {}, 0500},
                                          {"share/doc/guide.txt", Kind::File, "guide\n", {}},
                                          {"after.txt", Kind::File, "after\n", {}}});
    const QString destination = tree.MakeDir("dest");
    const QString elsewhere = tree.MakeDir("elsewhere/doc");
    // 0751 differs from the 0500 of "share/doc/", so a mode that came through the link would be
    // seen.
    ASSERT_EQ(::chmod(elsewhere.toLocal8Bit().constData(), 0751), 0);
    struct stat before;
    ASSERT_EQ(::stat(elsewhere.toLocal8Bit().constData(), &before), 0);
    const std::unique_ptr<IArchive> handler = NewHandler();
    // after.txt is the last entry, so at this point both folders and guide.txt are written and
    // only the modes and times are still due. After the swap, dest/share/doc leads to
    // elsewhere/doc.
    handler->SetBeforeWrite([&](const QString& name) {
        if (name == "after.txt") {
            std::filesystem::rename(tree.Join("dest/share").toStdString(), tree.Join("dest/share-moved").toStdString());
            std::filesystem::create_directory_symlink(tree.Join("elsewhere").toStdString(),
                                                      tree.Join("dest/share").toStdString());
        }
        return true;
    });

    handler->Extract(archivePath, destination);
    // A folder that can no longer be reached without a link is passed over, and the extraction
    // still counts as a success.
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    struct stat after;
    ASSERT_EQ(::stat(elsewhere.toLocal8Bit().constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0751u) << "the mode of the folder the link names";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Where nothing changed, the folders get their entries' modes.
    const QString unchanged = tree.Join("unchanged");
    // The counterpart without a swap: it shows that the same archive does set modes and times, so
    // the checks above do not pass merely because nothing is ever set.
    const std::unique_ptr<IArchive> plain = NewHandler();
    plain->Extract(archivePath, tree.MakeDir("unchanged"));
    ASSERT_EQ(plain->GetStatus(), ReturnCode::Success) << plain->GetErrorMessage().toStdString();
    for (const auto& [folder, mode] : {std::pair("share", 0700u), std::pair("share/doc", 0500u)}) {
        struct stat status;
        ASSERT_EQ(::lstat(QDir(unchanged).filePath(folder).toLocal8Bit().constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << folder;
        EXPECT_EQ(status.st_mtim.tv_sec, 1700000000) << folder;
    }
}

// With a folder source every entry is made by its last name in the folder
// the source gives: the destination, opened and then moved away by another
// process and replaced by a link, still takes the file, the link, the hard
// link and the folder, and the link's target gets nothing. A source that
// gives no folder fails the extraction naming the entry, and what was
// written goes.
TEST(ArchiveExtraction, WithAFolderSourceEveryEntryIsMadeInTheFolderItGives)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "held.tgz",
                                         {{"a.txt", Kind::File, "a\n", {}},
                                          {"l", Kind::Symlink, {}, "a.txt"},
                                          {"h", Kind::Hardlink, {}, "a.txt"},
                                          {"d/", Kind::Directory, {}, {}, 0700}});
    const QString destination = tree.MakeDir("dest");
    const QString elsewhere = tree.MakeDir("elsewhere");
    // The descriptor stays bound to the folder itself and not to its path, so it has to be opened
    // before the rename. O_DIRECTORY makes the call fail for something that is not a folder.
    const int held = ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const QString moved = tree.Join("dest-moved");
    std::filesystem::rename(destination.toStdString(), moved.toStdString());
    std::filesystem::create_directory_symlink(elsewhere.toStdString(), destination.toStdString());
    QList<QString> asked;
    const std::unique_ptr<IArchive> handler = NewHandler();
    // The source gets the full target path and returns a descriptor of the folder that is to hold
    // it. One descriptor serves here because the entries all lie at the top. It is returned on
    // each call and closed at the end of the test, so the handler only borrows it and must not
    // close it.
    handler->SetFolderSource([&](const QString& target) {
        asked.append(target);
        return held;
    });

    handler->Extract(archivePath, destination);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // Four entries lead to five questions: the hard link asks for its own folder and then for the
    // one of a.txt, the file it names. The folder entry "d/" is asked for without its slash.
    EXPECT_EQ(asked, QList<QString>({destination + "/a.txt", destination + "/l", destination + "/h",
                                     destination + "/a.txt", destination + "/d"}));
    struct stat file;
    struct stat second;
    struct stat folder;
    ASSERT_EQ(::lstat(QFile::encodeName(moved + "/a.txt").constData(), &file), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(moved + "/h").constData(), &second), 0);
    EXPECT_EQ(file.st_ino, second.st_ino) << "the hard link is the file's second name";
    // The stored target is relative, so the link leads to the a.txt beside it in the moved folder.
    EXPECT_EQ(QFileInfo(moved + "/l").symLinkTarget(), moved + "/a.txt");
    ASSERT_EQ(::lstat(QFile::encodeName(moved + "/d").constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0700u);

    const QString fresh = tree.MakeDir("fresh");
    const int freshHeld = ::open(QFile::encodeName(fresh).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(freshHeld, 0);
    const std::unique_ptr<IArchive> barred = NewHandler();
    // Only the last entry is turned down, so three entries are on the disk by then and there is
    // something to take back. errno is set as a failed open on a link would set it, since the
    // source reports its failure through -1 and errno.
    barred->SetFolderSource([&](const QString& target) {
        if (target.endsWith("/d")) {
            errno = ELOOP;
            return -1;
        }
        return freshHeld;
    });
    barred->Extract(archivePath, fresh);
    EXPECT_EQ(barred->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(barred->GetErrorMessage().contains("Cannot write '" + fresh + "/d"))
        << barred->GetErrorMessage().toStdString();
    // The folder itself stays, because it existed before the extraction; only its content is
    // removed.
    EXPECT_TRUE(QDir(fresh).isEmpty()) << "what was written before goes";
    ::close(held);
    ::close(freshHeld);
}

TEST(ArchiveExtraction, ALinkThatLibarchiveWillNotMakeIsLeftOutSilently)
{
    Testing::TempTree tree;
    // "l" is a link to "sub", so "l/inner" could only be made by going through a link that the
    // archive itself brought. The entry after it shows that the pass goes on.
    const QString archivePath = WriteTgz(tree, "links.tgz",
                                         {{"sub/", Kind::Directory, {}, {}},
                                          {"l", Kind::Symlink, {}, "sub"},
                                          {"l/inner", Kind::Symlink, {}, "../../../escape"},
                                          {"after.txt", Kind::File, "after\n", {}}});
    const QString destination = tree.Join("dest");
    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->Extract(archivePath, destination);

    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    // The entry left out is missing from the list too, so the list gives what was made and not
    // simply the names in the archive. The status stays Success, which makes the list the place to
    // notice it.
    EXPECT_EQ(handler->GetFilesList(), AbsoluteTargets(destination, {"sub/", "l", "after.txt"}));
    EXPECT_FALSE(QFileInfo(destination + "/sub/inner").isSymLink());
}

TEST(ArchiveExtraction, AsyncExtractionReportsProgressPerWrittenEntryAndCompletesOnce)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "progress.tgz",
                                         {{"a.txt", Kind::File, "abc", {}},
                                          {"d/", Kind::Directory, {}, {}},
                                          {"d/empty", Kind::File, {}, {}},
                                          {"d/b.txt", Kind::File, "12345", {}}});
    const QString destination = tree.Join("dest");
    std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());
    handler->ExtractAsync(archivePath, destination);
    ASSERT_TRUE(received.WaitForCompletion());
    // Destroying the handler waits for its worker, and the next line delivers signals still in the
    // queue. Only then would a second completion have arrived, so counting them earlier would
    // prove less.
    handler.reset();
    Testing::ArchiveSignals::DeliverPending();

    using Progress = QPair<QString, unsigned int>;
    // Only entries with content report, each with its target and number of bytes: 3 for "abc" and
    // 5 for "12345". The folder and the empty file give no progress.
    EXPECT_EQ(received.progress, QList<Progress>({{destination + "/a.txt", 3u}, {destination + "/d/b.txt", 5u}}));
    ASSERT_EQ(received.completions.size(), 1);
    EXPECT_EQ(received.completions.first(), qMakePair(ReturnCode::Success, QString()));
    EXPECT_EQ(Testing::ReadFile(destination + "/d/b.txt"), "12345");
}

TEST(ArchiveExtraction, InterruptedAsyncExtractionIsCancelledAndRolledBack)
{
    Testing::TempTree tree;
    const QString fifo = tree.Join("incoming.fifo");
    Testing::MakeFifo(fifo);
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    const QString destination = tree.Join("dest");
    const std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());

    handler->ExtractAsync(fifo, destination);  // the worker waits for the archive's bytes
    // The order is fixed on purpose. An interrupt before the start would be lost, as the start
    // clears the mark; after it, the worker cannot have finished, because the fifo has not
    // delivered a byte. The outcome therefore does not depend on timing.
    handler->Interrupt();
    std::thread feeder = Testing::FeedFifo(fifo, Testing::ReadFile(archivePath));
    // Only stored here, and checked after the join. ASSERT_TRUE returns from the test when it
    // fails, and destroying a thread that was not joined would end the whole program.
    const bool completed = received.WaitForCompletion();
    feeder.join();
    ASSERT_TRUE(completed);
    EXPECT_EQ(received.completions.first().first, ReturnCode::Cancel);
    EXPECT_TRUE(handler->GetFilesList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(destination));
}

TEST(ArchiveExtraction, DestroyingTheHandlerStopsAndWaitsForItsWorker)
{
    Testing::TempTree tree;
    const QString fifo = tree.Join("incoming.fifo");
    Testing::MakeFifo(fifo);
    const QByteArray archiveBytes = Testing::ReadFile(WriteTgz(tree, "sample.tgz", sampleMembers));
    const QString destination = tree.Join("dest");
    std::unique_ptr<IArchive> handler = NewHandler();
    // Atomic because the worker thread raises it while the test thread reads it.
    std::atomic<int> completions{0};
    // A direct connection runs the function in the thread that emits the signal. A queued one
    // would need the event loop and would be dropped with the handler, its receiver, so the count
    // would stay at 0.
    QObject::connect(
        handler.get(), &IArchive::Completed, handler.get(), [&completions] { ++completions; }, Qt::DirectConnection);

    handler->ExtractAsync(fifo, destination);
    // The archive arrives only after the destructor has started waiting.
    std::thread lateFeeder([&] {
        // The delay gives the destructor below time to begin, so that it finds a worker still
        // waiting for its input.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Testing::FeedFifo(fifo, archiveBytes).join();
    });
    handler.reset();
    // Read before the join, at the moment the destructor has returned. Read later, it could
    // include a completion that came after the return and so hide a destructor that does not wait.
    const int completedBeforeReturn = completions;
    lateFeeder.join();

    EXPECT_EQ(completedBeforeReturn, 1) << "the destructor returned before its worker ended";
    EXPECT_FALSE(QFileInfo::exists(destination)) << "the interrupted extraction is rolled back";
}

TEST(ArchiveExtraction, MemoryExtractionStopsAtItsLimit)
{
    Testing::TempTree tree;
    const QByteArray twoMegabytes(2 << 20, 'z');
    const QByteArray compressed = Testing::Gzip(twoMegabytes);
    const std::unique_ptr<IArchive> handler = NewHandler();
    // The limit is 1048576 bytes and the data has 2097152, twice as much. It applies to the size
    // after decompression; the compressed input is far smaller.
    handler->SetMemoryContentLimit(1 << 20);
    const QString out = tree.Join("out.bin");
    // The form that writes a file obeys the same limit and gives the same message, and no file
    // appears on the disk.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "to memory");
        if (toFile) {
            handler->ExtractToFS(compressed, out);
        } else {
            handler->ExtractToMemory(compressed);
        }
        EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
        EXPECT_EQ(handler->GetErrorMessage(),
                  "extract_to_memory: the uncompressed data is larger than the limit of 1048576 bytes");
        EXPECT_TRUE(handler->GetMemoryContent().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // The limit is inclusive: 2097152 bytes pass a limit of 2097152. Setting it again also shows
    // that the handler works on after two failures.
    handler->SetMemoryContentLimit(2 << 20);
    handler->ExtractToMemory(compressed);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success) << "a stream of exactly the limit fits";
    EXPECT_EQ(handler->GetMemoryContent(), twoMegabytes);
}

TEST(ArchiveExtraction, MemoryExtractionHasABuiltInLimit)
{
    // A small stream of zeros that decompresses to one mebibyte more than
    // the built-in limit, made without holding it in memory.
    const qint64 size = IArchive::defaultMemoryContentLimit + (1 << 20);
    const QByteArray compressed = Testing::GzipOfZeros(size);
    // Confirms that the input really is small, below 2097152 bytes, so that the error can only
    // come from the size after decompression.
    ASSERT_LT(compressed.size(), 2 << 20);
    const std::unique_ptr<IArchive> handler = NewHandler();
    // No limit was set on this handler, so the built-in one of 268435456 bytes applies to a stream
    // of 268435456 + 1048576 = 269484032 bytes.
    handler->ExtractToMemory(compressed);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_TRUE(handler->GetErrorMessage().endsWith("larger than the limit of 268435456 bytes"))
        << handler->GetErrorMessage().toStdString();
    EXPECT_TRUE(handler->GetMemoryContent().isEmpty());
}

TEST(ArchiveExtraction, EntriesBeyondThePathLimitsAreRefusedAndNothingStays)
{
    struct Case {
        const char* name;
        QList<ArchiveMember> members;
    };
    QString deepFolder;
    QList<ArchiveMember> deepMembers;
    // Each round adds 201 characters. With a PATH_MAX of 4096, 20 rounds give 4020 and the 21st
    // gives 4221, which ends the loop. Each single name has 200 characters and stays below
    // NAME_MAX, so only the whole path is too long.
    while (deepFolder.size() < PATH_MAX) {
        deepFolder += QString(200, 'd') + '/';
        deepMembers.append({deepFolder, Kind::Directory, {}, {}});
    }
    deepMembers.append({deepFolder + "file", Kind::File, "deep", {}});
    // The second case is the reverse: a short path with one name that is a single character over
    // NAME_MAX. Its "ok.txt" comes first, so a file is already written that has to be removed
    // again.
    const Case cases[] = {
        {"too deep", deepMembers},
        {"name too long",
         {{"ok.txt", Kind::File, "fine", {}}, {"sub/" + QString(NAME_MAX + 1, 'n'), Kind::File, "long", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TempTree tree;
        const QString archive = WriteTgz(tree, "long.tgz", c.members);
        const QString destination = tree.Join("dest");
        const std::unique_ptr<IArchive> handler = NewHandler();
        handler->Extract(archive, destination);
        EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
        EXPECT_TRUE(handler->GetErrorMessage().contains("leads to a path longer than the system allows"))
            << handler->GetErrorMessage().left(300).toStdString();
        // The destination did not exist before, so it has to go as well, along with the many
        // nested folders of the first case.
        EXPECT_FALSE(Testing::IsPresent(destination)) << "what the extraction made is removed again";
    }
}

TEST(ArchiveExtraction, MemoryExtractionDecompressesIntoMemoryOrOneFile)
{
    Testing::TempTree tree;
    const QByteArray original = QByteArray("0123456789abcdef").repeated(5000);
    const QByteArray compressed = Testing::Gzip(original);
    const std::unique_ptr<IArchive> handler = NewHandler();

    handler->ExtractToMemory(compressed);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success);
    EXPECT_EQ(handler->GetMemoryContent(), original);
    // Nothing was written to the disk, so there is nothing to list and nothing for a rollback to
    // remove.
    EXPECT_TRUE(handler->GetFilesList().isEmpty());

    // The folder of the output file is not made here, unlike the destination of Extract. The data
    // is decompressed before the file is opened, which is why it is still at hand after the error.
    handler->ExtractToFS(compressed, tree.Join("no-such-folder/out.bin"));
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_EQ(handler->GetErrorMessage(), "extractFromMem: cannot write uncompressed data to file");
    EXPECT_EQ(handler->GetMemoryContent(), original) << "the data stays in memory";
    EXPECT_FALSE(QFileInfo::exists(tree.Join("no-such-folder")));

    const QString out = tree.Join("out.bin");
    handler->ExtractToFS(compressed, out);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success);
    EXPECT_EQ(handler->GetFilesList(), QList<QString>({out}));
    EXPECT_EQ(Testing::ReadFile(out), original);
    handler->Rollback();
    EXPECT_FALSE(QFileInfo::exists(out)) << "the file was created by the extraction";

    // A file that was there is replaced, and a rollback leaves it.
    const QString existing = tree.WriteFile("existing.bin", "old");
    // The rollback removes only files that the extraction created. This one was there before, so
    // it stays, with the new content: the old bytes are not brought back.
    handler->ExtractToFS(compressed, existing);
    handler->Rollback();
    EXPECT_EQ(Testing::ReadFile(existing), original);

    // Half of a gzip stream ends before its data is complete. That has to be an error with a
    // message and not a shorter result.
    handler->ExtractToMemory(compressed.left(compressed.size() / 2));
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
    EXPECT_FALSE(handler->GetErrorMessage().isEmpty());
}

TEST(ArchiveExtraction, EveryAsyncFormCompletesOnceWithTheResultOfItsSynchronousForm)
{
    Testing::TempTree tree;
    const QString archivePath = WriteTgz(tree, "sample.tgz", sampleMembers);
    const QByteArray compressed = Testing::Gzip("decompressed\n");
    const QMap<QString, QString> mapping = {{"top.txt", tree.Join("mapped/top.txt")}};
    using Operation = std::function<void(IArchive&, const QString& out)>;
    // Pairs the blocking call with its asynchronous twin, so that one loop can run both with the
    // same arguments and compare them. Forms that need no output path ignore it.
    struct Form {
        const char* name;
        Operation sync;
        Operation async;
    };
    const Form forms[] = {
        {"Extract", [&](IArchive& a, const QString& out) { a.Extract(archivePath, out); },
         [&](IArchive& a, const QString& out) { a.ExtractAsync(archivePath, out); }},
        {"ExtractFiles",
         [&](IArchive& a, const QString& out) {
             a.ExtractFiles({"empty", "top.txt"}, archivePath, out);
         },
         [&](IArchive& a, const QString& out) {
             a.ExtractFilesAsync({"empty", "top.txt"}, archivePath, out);
         }},
        {"ExtractFile", [&](IArchive& a, const QString& out) { a.ExtractFile("dir/", archivePath, out); },
         [&](IArchive& a, const QString& out) { a.ExtractFileAsync("dir/", archivePath, out); }},
        {"ExtractFilesWithMapping",
         [&](IArchive& a, const QString&) { a.ExtractFilesWithMapping(mapping, archivePath); },
         [&](IArchive& a, const QString&) { a.ExtractFilesWithMappingAsync(mapping, archivePath); }},
        {"ExtractToFS", [&](IArchive& a, const QString& out) { a.ExtractToFS(compressed, out + ".bin"); },
         [&](IArchive& a, const QString& out) { a.ExtractToFSAsync(compressed, out + ".bin"); }},
        {"ReadContent", [&](IArchive& a, const QString&) { a.ReadContent(archivePath); },
         [&](IArchive& a, const QString&) { a.ReadContentAsync(archivePath); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // Each form has an output path of its own, so what one leaves behind cannot affect the
        // next.
        const QString out = tree.Join(QString("out-") + form.name);
        std::unique_ptr<IArchive> handler = NewHandler();
        Testing::ArchiveSignals received(handler.get());
        form.sync(*handler, out);
        ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();
        const QList<QString> expected = handler->GetFilesList();
        // Keeps the later comparison from passing on two empty lists. ReadContent fills the list
        // too, although it extracts nothing.
        EXPECT_FALSE(expected.isEmpty());
        // Removes the files of the first run, so that the asynchronous run starts from the same
        // state.
        handler->Rollback();

        form.async(*handler, out);
        ASSERT_TRUE(received.WaitForCompletion());
        EXPECT_EQ(handler->GetFilesList(), expected);
        // The handler is destroyed and the queue emptied before counting, so a second completion
        // would have been seen.
        handler.reset();
        Testing::ArchiveSignals::DeliverPending();
        ASSERT_EQ(received.completions.size(), 1);
        EXPECT_EQ(received.completions.first(), qMakePair(ReturnCode::Success, QString()));
    }
}

TEST(ArchiveExtraction, AsyncMemoryExtractionCompletesWithTheContent)
{
    const QByteArray original = QByteArray("payload ").repeated(1000);
    std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());
    handler->ExtractToMemoryAsync(Testing::Gzip(original));
    ASSERT_TRUE(received.WaitForCompletion());
    EXPECT_EQ(received.completions.first().first, ReturnCode::Success);
    EXPECT_EQ(handler->GetMemoryContent(), original);
    // Progress belongs to entries written as files, and here the content stays in memory.
    EXPECT_TRUE(received.progress.isEmpty());
}

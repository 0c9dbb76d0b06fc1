/*
 * Exercises FileHelper against real files in temporary trees: opening, positioned and sequential
 * reads, writing, copying, renaming, removal, folder walks, extended attributes and path handling.
 * An object is built either from a path, for reading, or from a folder, a name and a read flag.
 * Many operations need its descriptor, which a folder never has and which Close and Rename take
 * away, so several tests check what happens without one. Permission tests run their body through
 * RunUnprivileged and pass the outcome back as a number.
 */
#include "signature/file_helper.h"
#include "signature/library_exceptions.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Testing = ZolvaInstaller::Testing;
using Testing::TempTree;

namespace {

std::string Std(const QString& text)
{
    return text.toStdString();
}

// Multiplying by 7 alone would repeat after 256 bytes; the slowly growing second term breaks that.
// Byte 0 is 0 but byte 8192 is 32, so chunks read twice or in the wrong order are noticed.
QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        data[i] = static_cast<char>(i * 7 + i / 251);
    }
    return data;
}

// Returns the message of the expected exception type. Another type passes through and fails the
// test, while a body that does not throw yields a marker text that matches no expected message.
template <class Exception>
std::string MessageOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

TEST(FileHelper, MissingUnreadableAndSpecialFilesAreRefused)
{
    TempTree tree;
    const std::string missing = Std(tree.Join("missing"));
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { FileHelper file(missing); }),
              "File operation error: File not found: Cannot get status for '" + missing +
                  "': No such file or directory");

    const std::string fifo = Std(tree.Join("fifo"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO must not wait for a writer, and it is no regular file.
    EXPECT_EQ(MessageOf<FileIoException>([&] { FileHelper file(fifo); }),
              "File operation error: Cannot open file " + fifo + ": not a regular file");
    // The path counts as existing although the constructor refuses to open it.
    EXPECT_TRUE(FileHelper::IsExist(fifo));

    const std::string secret = Std(tree.WriteFile("secret", "x"));
    chmod(secret.c_str(), 0600);
    Testing::MakeWorldUsable(Std(tree.Path()).c_str());
    const int result = Testing::RunUnprivileged([&] {
        // Root is not held back by permission bits, so the check would mean nothing. The code 3
        // turns into a skip below, 0 is success and 1 is failure.
        if (Testing::IsRoot()) {
            return 3;
        }
        const std::string message = MessageOf<FileIoException>([&] { FileHelper file(secret); });
        // A file that is present but cannot be read is reported as not existing, so a false result
        // is no proof that the path is free.
        const bool exists = FileHelper::IsExist(secret);
        return message.find("Cannot open file " + secret + ": Permission denied") != std::string::npos && !exists
                   ? 0
                   : 1;
    });
    if (result == 3) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(result, 0);
}

TEST(FileHelper, FolderOpensWithoutDescriptor)
{
    TempTree tree;
    const std::string folder = Std(tree.Path());
    FileHelper helper(folder);
    EXPECT_TRUE(helper.IsFolder());
    char byte;
    EXPECT_EQ(MessageOf<FileIoException>([&] { helper.Read(&byte, 1); }),
              "File operation error: File '" + folder + "' was not open");
    // Writing to a folder object returns without an exception, unlike reading from it.
    helper.WriteBlock("x", 1);
    EXPECT_EQ(FileHelper::GetSize(folder), 0);
    EXPECT_TRUE(FileHelper::IsFolder(folder));
}

TEST(FileHelper, ChunkedReadsCoverTheWholeFile)
{
    TempTree tree;
    // Sizes below, at and just above whole 8192-byte chunks, and an empty file. For 3 * 8192 + 5
    // bytes the last call returns only 5.
    for (qsizetype size : {0, 100, 8192, 3 * 8192, 3 * 8192 + 5}) {
        const QByteArray data = Pattern(size);
        const std::string path = Std(tree.WriteFile(QString("f%1").arg(size), data));
        FileHelper file(path);
        ASSERT_EQ(FileHelper::GetSize(path), size);
        QByteArray read;
        std::vector<char> chunk(FileHelper::GetBufferSize());
        int calls = 0;
        for (uint64_t offset = 0; offset < static_cast<uint64_t>(size);) {
            const int64_t got = file.Read(chunk.data(), offset, chunk.size());
            // Must be fatal: a result of 0 would leave the offset unchanged and the loop would
            // never end.
            ASSERT_GT(got, 0);
            read.append(chunk.data(), got);
            offset += got;
            ++calls;
        }
        EXPECT_EQ(read, data) << size;
        // The division rounds up, so 100 bytes take one call, 24581 bytes take four and an empty
        // file takes none.
        EXPECT_EQ(calls, (size + 8191) / 8192) << size;
        EXPECT_EQ(file.Read(chunk.data(), size, chunk.size()), 0) << "at the end";
        EXPECT_EQ(file.Read(chunk.data(), size + 1000, chunk.size()), 0) << "past the end";
    }
}

TEST(FileHelper, PositionedAndSequentialReads)
{
    TempTree tree;
    const std::string path = Std(tree.WriteFile("n", QByteArray::fromHex("0102030405060708090A")));
    FileHelper file(path);
    // Numbers are read low byte first: offset 1 holds 02 03, which gives 0x0302. The eight-byte
    // read at offset 2 ends exactly at the end of the ten-byte file.
    EXPECT_EQ(file.GetUInt8(0), 0x01);
    EXPECT_EQ(file.GetUInt16(1), 0x0302);
    EXPECT_EQ(file.GetUInt32(0), 0x04030201u);
    EXPECT_EQ(file.GetUInt64(2), 0x0A09080706050403ull);
    // A number that runs past the end of the file is an error, not a guess.
    EXPECT_THROW(file.GetUInt32(8), FileIoException);

    unsigned char buffer[16] = {};
    // Four of the ten bytes are left from here. The read moves the position, so the next one
    // returns 0.
    file.SetPosition(6);
    EXPECT_EQ(file.Read(buffer, 16), 4) << "a request larger than the rest returns the rest";
    EXPECT_EQ(buffer[0], 0x07);
    EXPECT_EQ(file.Read(buffer, 16), 0);
    // Moving past the end is allowed; only the following read shows that nothing is there.
    file.SetPosition(100);
    EXPECT_EQ(file.Read(buffer, 1), 0);
}

TEST(FileHelper, WritingCreatesWithFolderPermissionsAndWithoutExtraBits)
{
    TempTree tree;
    // The slash is part of the argument because folder and name are joined as they stand.
    const std::string folder = Std(tree.MakeDir("out")) + "/";
    // The folder gets set-id and sticky bits on top of 0775. Without those and the execute bits
    // 0664 remains, and the mask 022 then leaves 0644.
    ASSERT_EQ(chmod(folder.c_str(), 07775), 0);
    // The mask belongs to the whole process, so it is put back before the checks to keep later
    // tests unaffected.
    const mode_t oldMask = umask(022);
    {
        FileHelper file(folder, "a.bin", false);
        file.WriteBlock("hello", 5);
        // Adds zero bytes: 5 + 3 makes the expected 8, and a blank area of 0 adds nothing.
        file.AddBlankArea(3);
        file.AddBlankArea(0);
    }
    umask(oldMask);
    struct stat status {};
    ASSERT_EQ(stat((folder + "a.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u) << "no set-id, sticky or execute bits, umask applied";
    EXPECT_EQ(Testing::ReadFile(QString::fromStdString(folder + "a.bin")), QByteArray("hello\0\0\0", 8));

    // Writing again empties the file first.
    {
        FileHelper file(folder, "a.bin", false);
        file.WriteBlock("x", 1);
    }
    EXPECT_EQ(Testing::ReadFile(QString::fromStdString(folder + "a.bin")), "x");

    // A backslash in the name is a folder separator.
    tree.MakeDir("out/sub");
    {
        FileHelper file(folder, "sub\\b.bin", false);
        EXPECT_EQ(file.GetPath(), folder + "sub/b.bin");
    }
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "sub/b.bin")));
    // A missing folder within the name is an error; it is not created.
    EXPECT_THROW(FileHelper(folder, "nosuch/c.bin", false), FileIoException);

    // No separator is added between folder and name.
    tree.WriteFile("dirfile", "z");
    // The two parts meet as dirfile, the file written just above.
    FileHelper joined(Std(tree.Join("dir")), "file", true);
    char byte = 0;
    EXPECT_EQ(joined.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 'z');
}

TEST(FileHelper, InheritParentPermissionsDropsSpecialAndExecuteBits)
{
    TempTree tree;
    const std::string folder = Std(tree.MakeDir("p"));
    ASSERT_EQ(chmod(folder.c_str(), 07775), 0);
    const std::string file = Std(tree.WriteFile("p/f", "x"));
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    // The file starts at 0600 and takes over the folder's 0775 without its execute and special
    // bits, giving 0664. Group write stays, so this can widen access.
    FileHelper::InheritParentPermissions(file);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
}

TEST(FileHelper, CopyDataAndShortSources)
{
    TempTree tree;
    const std::string source = Std(tree.WriteFile("src", "0123456789"));
    const std::string folder = Std(tree.Path()) + "/";
    FileHelper from(source);
    {
        FileHelper to(folder, "dst", false);
        // The numbers are a start and an end that is not included: 2 to 7 copies five bytes, not
        // seven.
        from.CopyData(to, 2, 7);
    }
    EXPECT_EQ(Testing::ReadFile(QString::fromStdString(folder + "dst")), "23456");
    FileHelper to(folder, "dst2", false);
    // The source has ten bytes, so a range up to 20 cannot be filled and must throw instead of
    // leaving a short copy unreported.
    EXPECT_THROW(from.CopyData(to, 5, 20), FileIoException);
}

TEST(FileHelper, RenameReplacesTheTargetAtomically)
{
    TempTree tree;
    const std::string folder = Std(tree.Path()) + "/";
    const std::string target = Std(tree.WriteFile("target", "old"));
    // A link to the target stays valid only if the target is replaced, never
    // removed and recreated in between; a hard link shows the old inode lives on.
    ASSERT_EQ(link(target.c_str(), (folder + "old-inode").c_str()), 0);
    FileHelper file(folder, "new", false);
    file.WriteBlock("new", 3);
    EXPECT_EQ(file.Rename(target), 0);
    // The object keeps reporting its old path after the rename, although nothing is there any
    // more.
    EXPECT_EQ(file.GetPath(), folder + "new");
    EXPECT_EQ(Testing::ReadFile(QString::fromStdString(target)), "new");
    EXPECT_EQ(Testing::ReadFile(QString::fromStdString(folder + "old-inode")), "old");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "new")));
    EXPECT_THROW(file.SetPosition(0), FileIoException) << "no descriptor after a rename";

    FileHelper missing(folder, "gone", false);
    // Deleting the file behind the object's back makes the rename fail; the message must name the
    // source and give the system's reason.
    ASSERT_EQ(unlink((folder + "gone").c_str()), 0);
    const std::string message = MessageOf<FileIoException>([&] { missing.Rename(folder + "x"); });
    EXPECT_NE(message.find("Cannot rename file " + folder + "gone: No such file or directory"), std::string::npos)
        << message;
}

TEST(FileHelper, RemoveAndStaticRemove)
{
    TempTree tree;
    const std::string path = Std(tree.WriteFile("r", "x"));
    {
        FileHelper file(path);
        file.Close();
        // Remove on an object works only while its descriptor is open.
        file.Remove();
        EXPECT_TRUE(FileHelper::IsExist(path)) << "no descriptor: nothing is removed";
    }
    FileHelper file(path);
    file.Remove();
    EXPECT_FALSE(FileHelper::IsExist(path));
    // The static form takes a path and throws when nothing is there, so a second removal is an
    // error.
    EXPECT_THROW(FileHelper::Remove(path), FileIoException);
    const std::string folder = Std(tree.Join("d"));
    EXPECT_EQ(FileHelper::CreateFolder(folder), 0);
    EXPECT_THROW(FileHelper::CreateFolder(folder), FileIoException);
    EXPECT_EQ(FileHelper::RenameFolder(folder, folder + "2"), 0);
    const std::string message =
        MessageOf<FileIoException>([&] { FileHelper::RenameFolder(folder, folder + "3"); });
    // The message carries the new name, not that of the folder that is missing.
    EXPECT_NE(message.find("Cannot rename folder " + folder + "3: No such file or directory"), std::string::npos);
    // The static form also removes an empty folder.
    EXPECT_EQ(FileHelper::Remove(folder + "2"), 0);
}

TEST(FileHelper, FolderContentIsListedDepthFirstWithoutFollowingLinks)
{
    TempTree tree;
    TempTree outside;
    outside.WriteFile("keep/me", "precious");
    tree.WriteFile("root/x");
    tree.WriteFile("root/b/y");
    tree.WriteFile("root/b/c/z");
    tree.WriteFile("root/.hidden");
    const std::string root = Std(tree.Join("root"));
    // The link leads to a folder outside the tree. It has to be listed as an entry of its own, and
    // the file behind it must not appear.
    ASSERT_EQ(symlink(Std(outside.Join("keep")).c_str(), (root + "/b/link").c_str()), 0);

    std::list<std::string> content;
    FileHelper::GetFolderContent(content, root);
    // Sorting makes the comparison independent of the order in which the file system returns
    // entries. Folders do not appear themselves, only the paths of what they hold, relative to the
    // root.
    content.sort();
    EXPECT_EQ(content, (std::list<std::string>{".hidden", "b/c/z", "b/link", "b/y", "x"}));

    std::list<std::string> none;
    // A missing folder gives an empty list and no exception.
    FileHelper::GetFolderContent(none, root + "/missing");
    EXPECT_TRUE(none.empty());
}

TEST(FileHelper, DeleteFolderRemovesTheTreeButNothingBehindALink)
{
    TempTree tree;
    TempTree outside;
    outside.WriteFile("keep/me", "precious");
    // Taken before the deletion, so that any change behind the link shows up in the comparison
    // afterwards.
    const auto before = Testing::SnapshotTree(outside.Path());
    tree.WriteFile("root/a/b/c/deep");
    tree.WriteFile("root/top");
    const std::string root = Std(tree.Join("root"));
    ASSERT_EQ(symlink(Std(outside.Join("keep")).c_str(), (root + "/a/to-outside").c_str()), 0);

    // The working directory is shared by the whole process, so a deletion must not leave it
    // changed.
    const std::string workingBefore = FileHelper::GetWorkingDirectory();
    FileHelper::DeleteFolder(root);
    EXPECT_FALSE(FileHelper::IsExist(root));
    EXPECT_EQ(Testing::SnapshotTree(outside.Path()), before);
    EXPECT_EQ(FileHelper::GetWorkingDirectory(), workingBefore);
}

TEST(FileHelper, DeleteThatCannotDeleteReportsFailure)
{
    TempTree tree;
    tree.WriteFile("root/locked/file");
    const std::string root = Std(tree.Join("root"));
    Testing::MakeWorldUsable(Std(tree.Path()).c_str());
    Testing::MakeWorldUsable(root.c_str());
    // Removing an entry needs write permission on the folder that holds it, so 0555 protects the
    // file inside whatever its own mode is.
    chmod((root + "/locked").c_str(), 0555);
    const int result = Testing::RunUnprivileged([&] {
        if (Testing::IsRoot()) {
            return 3;
        }
        const std::string message = MessageOf<FileIoException>([&] { FileHelper::DeleteFolder(root); });
        return message.find("Cannot remove file " + root + "/locked/file: Permission denied") != std::string::npos
                   ? 0
                   : 1;
    });
    // Write permission is restored before any return, since otherwise the tree could not be
    // cleaned up by an ordinary user.
    chmod((root + "/locked").c_str(), 0755);
    if (result == 3) {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/locked/file")));
}

TEST(FileHelper, ExtendedAttributes)
{
    TempTree tree;
    const std::string path = Std(tree.WriteFile("x", "data"));
    FileHelper file(path);
    try {
        file.WriteXAttr("com.zolva.test", "value", 5);
    } catch (const FileIoException& e) {
        // A direct system call tells a file system without attribute support, which is a reason to
        // skip, from a real failure of WriteXAttr, which is thrown again.
        if (setxattr(path.c_str(), "user.probe", "v", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
            GTEST_SKIP() << "the file system refuses extended attributes";
        }
        throw;
    }
    // An empty value still creates the attribute, so it must appear in the list below.
    file.WriteXAttr("com.zolva.other", "", 0);
    std::vector<unsigned char> value;
    EXPECT_EQ(file.ReadXAttr("com.zolva.test", value), 5);
    EXPECT_EQ(std::string(value.begin(), value.end()), "value");
    std::list<std::string> names = file.ListXAttrs();
    names.sort();
    // The names come back exactly as they were passed in.
    EXPECT_EQ(names, (std::list<std::string>{"com.zolva.other", "com.zolva.test"}));

    file.RemoveXAttr("com.zolva.test");
    EXPECT_EQ(MessageOf<FileNotFoundException>([&] { file.ReadXAttr("com.zolva.test", value); }),
              "File operation error: File not found: Cannot read xattr 'com.zolva.test' of '" + path +
                  "':No data available");
    EXPECT_THROW(file.RemoveXAttr("com.zolva.test"), FileIoException);
}

// One input path with the result expected from each of the four name functions.
struct NameCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
    bool pattern;
};

TEST(FileHelper, PathNameHelpers)
{
    // The extension is the lower-case text after the last dot of the whole path, so a dot in a
    // folder name counts too. A path is a pattern when it has a wildcard or no file name, which
    // includes the empty string and a trailing slash.
    const NameCase cases[] = {
        {"/a.b/README", "/a.b", "README", "b/readme", false},
        {"X.TXT", "", "X.TXT", "txt", false},
        {"abc", "", "abc", "", false},
        {"dir/", "dir", "", "", true},
        {"*.txt", "", "*.txt", "txt", true},
        {"", "", "", "", true},
        {"dir/file", "dir", "file", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileHelper::GetFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(FileHelper::GetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(FileHelper::GetFileExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(FileHelper::IsPattern(c.path), c.pattern) << c.path;
    }
    EXPECT_EQ(FileHelper::GetFileName("a\\b\\c", '\\'), "c");
    // Both directories end in a slash, so a file name can be appended directly.
    EXPECT_EQ(FileHelper::GetWorkingDirectory().back(), '/');
    EXPECT_EQ(FileHelper::GetExecutableDirectory().back(), '/');
}

TEST(FileHelper, FullPaths)
{
    TempTree tree;
    tree.WriteFile("real/file", "x");
    const std::string real = Std(tree.Join("real"));
    ASSERT_EQ(symlink(real.c_str(), Std(tree.Join("alias")).c_str()), 0);
    const std::string canonical = FileHelper::GetSystemFullPath(real + "/file");
    // The step back after the link starts from the folder it points to, whose parent is the tree
    // itself, so this leads to the same file.
    EXPECT_EQ(FileHelper::GetSystemFullPath(Std(tree.Join("alias/../real/./file"))), canonical);
    EXPECT_EQ(FileHelper::GetSystemFullPath(Std(tree.Join("alias/file"))), canonical);
    // Here a missing path yields an empty string, whereas GetFullName below hands back its input
    // unchanged.
    EXPECT_EQ(FileHelper::GetSystemFullPath(Std(tree.Join("nothing"))), "");
    EXPECT_EQ(FileHelper::GetFullName(Std(tree.Join("alias/file")), false), canonical);
    EXPECT_EQ(FileHelper::GetFullName("no-such-file-anywhere", false), "no-such-file-anywhere");
    // A path longer than any fixed buffer still resolves.
    std::string deep = real;
    // Twelve levels of 121 characters add 1452, above the 1024 checked below, while each single
    // name stays within the usual limit of 255.
    for (int i = 0; i < 12; ++i) {
        deep += "/" + std::string(120, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << strerror(errno);
    }
    EXPECT_GT(FileHelper::GetSystemFullPath(deep).size(), 1024u);
    // The value is in seconds since 1970; the lower bound rules out 0 and other values that are
    // not a recent time.
    EXPECT_GT(FileHelper::GetModificationTime(real + "/file"), 1600000000);
}

}  // namespace

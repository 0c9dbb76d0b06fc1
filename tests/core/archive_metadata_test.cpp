// What of an archive's metadata extraction puts on the disk when root
// extracts: modes within 0755, no file flags, no capabilities or other
// attributes outside the user namespace, and the destination folder as it
// was, so that a rollback removes everything the extraction wrote.
#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "tests/support/archive_builder.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace archive_metadata_test {
namespace {

using Kind = ArchiveMember::Kind;

// A version-2 file capability: cap_setuid effective, permitted and inheritable.
QByteArray SetuidCapability()
{
    const unsigned char bytes[20] = {0x01, 0x00, 0x00, 0x02, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The length is given explicitly because the value contains zero bytes, at which a QByteArray
    // made from the bare pointer would end.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Uses lstat, so a symbolic link would report itself and not its target. A failed call is recorded
// without ending the test, and the zeroed struct is returned, so callers never compare
// indeterminate memory.
struct stat StatOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

// The mask keeps the set-user-id, set-group-id and sticky bits along with the nine permission
// bits, so a surviving set-user-id bit would read 04755 and not pass as 0755.
int ModeOf(const QString& path) { return int(StatOf(path).st_mode & 07777); }

// The inode flags of the file (FS_IOC_GETFLAGS); 0 where the file system has none.
unsigned long FlagsOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    EXPECT_GE(fd, 0) << path.toStdString();
    // The kernel fills in an int for this request although its macro is declared with long, so the
    // variable is an int and is widened only on return.
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        flags = 0;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return static_cast<unsigned long>(flags);
}

// The attribute's value; empty with errno ENODATA when the file has none.
QByteArray Attribute(const QString& path, const char* name, int& error)
{
    // A value longer than this buffer is not cut short: the call fails with ERANGE and the caller
    // gets an empty array with that error.
    char value[256];
    const ssize_t size = ::lgetxattr(QFile::encodeName(path).constData(), name, value, sizeof(value));
    // errno means something only after a failure, so success stores 0 and one variable can serve
    // several calls in a row.
    error = size < 0 ? errno : 0;
    return size < 0 ? QByteArray() : QByteArray(value, int(size));
}

TEST(ArchiveMetadata, RootExtractsModesWithinTheMaskAndNoFlagsCapabilitiesOrForeignAttributes)
{
    // For an ordinary user the kernel itself refuses immutable flags, file capabilities and
    // trusted attributes, so the checks below would pass without showing anything about the
    // extraction.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "what an archive may set matters when root extracts";
    }
    TempTree tree;
    const QString destination = tree.MakeDir("install");
    // Set explicitly so that the umask has no say, and different from the 02777 which the archive
    // claims for the same folder.
    ASSERT_EQ(::chmod(QFile::encodeName(destination).constData(), 0755), 0);
    // A file that was there before the extraction; it tells a rollback of the archive's entries
    // from one that empties the folder.
    tree.WriteFile("install/kept.txt", "kept\n");
    const struct stat before = StatOf(destination);

    // The name './' stands for the destination itself, so applying this entry would change the
    // mode of a folder the archive does not own.
    ArchiveMember self{"./", Kind::Directory, {}, {}, 02777};
    ArchiveMember setuid{"bin/run", Kind::File, "#!/bin/sh\n", {}, 04777};
    ArchiveMember capable{"bin/capable", Kind::File, "capable\n", {}, 0755};
    capable.attributes = {{"security.capability", SetuidCapability()}, {"trusted.origin", "archive"}};
    ArchiveMember frozen{"bin/frozen", Kind::File, "frozen\n", {}, 0644};
    // Even root cannot delete an immutable or append-only file before the flag is cleared, so a
    // flag that got through would also block the rollback and the removal of the temporary tree.
    frozen.fileFlags = FS_IMMUTABLE_FL;
    ArchiveMember appendOnly{"bin/journal", Kind::File, "journal\n", {}, 0644};
    appendOnly.fileFlags = FS_APPEND_FL;
    ArchiveMember noted{"share/noted.txt", Kind::File, "noted\n", {}, 0666};
    noted.attributes = {{"user.note", "kept"}};
    const QList<ArchiveMember> members = {self,    {"bin/", Kind::Directory, {}, {}, 06777}, setuid, capable, frozen,
                                          appendOnly, {"share/", Kind::Directory, {}, {}, 01777}, noted};
    const QString archive = tree.Join("payload.tar");
    // The pax format can carry extended attributes and file flags; plain ustar headers have no
    // place for them.
    WriteArchive(archive, "pax", "", members);

    const std::unique_ptr<Core::Archive::IArchive> handler =
        Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    handler->Extract(archive, destination);
    ASSERT_EQ(handler->GetStatus(), Core::ReturnCode::Success) << handler->GetErrorMessage().toStdString();

    const QDir installed(destination);
    EXPECT_EQ(ModeOf(installed.filePath("bin/run")), 0755) << "no set-user-id, nothing writable by others";
    EXPECT_EQ(ModeOf(installed.filePath("bin")), 0755);
    EXPECT_EQ(ModeOf(installed.filePath("share")), 0755) << "no sticky bit";
    // 0666 within 0755 leaves 0644: the owner keeps read and write, while group and others lose
    // the write bit. In the same way 04777, 06777 and 01777 above all come down to 0755.
    EXPECT_EQ(ModeOf(installed.filePath("share/noted.txt")), 0644);
    EXPECT_EQ(ModeOf(installed.filePath("bin/frozen")), 0644);
    for (const char* name : {"bin/frozen", "bin/journal"}) {
        EXPECT_EQ(FlagsOf(installed.filePath(name)) & (FS_IMMUTABLE_FL | FS_APPEND_FL), 0u) << name;
    }
    int error = 0;
    EXPECT_TRUE(Attribute(installed.filePath("bin/capable"), "security.capability", error).isEmpty());
    // An empty value alone could also stem from a refused or unsupported call; ENODATA says that
    // the attribute does not exist.
    EXPECT_EQ(error, ENODATA) << "no file capability";
    EXPECT_TRUE(Attribute(installed.filePath("bin/capable"), "trusted.origin", error).isEmpty());
    EXPECT_EQ(error, ENODATA);
    // The counterpart to the absences above: attributes from the archive do reach the disk, so the
    // missing ones were left out by choice and not lost with the headers.
    EXPECT_EQ(Attribute(installed.filePath("share/noted.txt"), "user.note", error), QByteArray("kept"))
        << "attributes of the user namespace stay (errno " << error << ")";

    const struct stat after = StatOf(destination);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the archive's entry for the destination changes nothing of it";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // Checked under both spellings, since the entry './' could have been recorded as the folder's
    // path with a dot at its end.
    EXPECT_FALSE(handler->GetFilesList().contains(destination) ||
                 handler->GetFilesList().contains(QDir(destination).absoluteFilePath(".")))
        << "the destination is not the archive's";

    handler->Rollback();
    EXPECT_EQ(handler->GetStatus(), Core::ReturnCode::Success) << handler->GetErrorMessage().toStdString();
    EXPECT_EQ(installed.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"kept.txt"})
        << "the rollback removed everything the archive wrote";
    // Reading the mode again also shows that the rollback left the destination folder standing.
    EXPECT_EQ(StatOf(destination).st_mode, before.st_mode);
}

} // namespace
} // namespace archive_metadata_test
} // namespace ZolvaInstaller::Testing

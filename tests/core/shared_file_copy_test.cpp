#include "core/io/shared_file_copy.h"

#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace shared_file_copy_test {

using namespace ZolvaInstaller;
using Core::IO::PlaceSharedCopy;
using Core::IO::SharedCopyKind;

struct stat StatusOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool SameInode(const QString& a, const QString& b)
{
    const struct stat first = StatusOf(a);
    const struct stat second = StatusOf(b);
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SharedFileCopy, AnOwnFileIsSharedAndWhatWasThereIsReplacedWhole)
{
    Testing::TempTree temp;
    const QString source = temp.WriteFile("package/payload.zip", "payload bytes");
    const QString stale = temp.WriteFile("cache/payload.zip", "an older, wrong payload");
    // The last one is placed again where it already is (the link of a
    // former run), which a rename leaves as it is.
    for (const QString& destination : {stale, temp.Join("new/folders/payload.zip"), stale}) {
        SCOPED_TRACE(destination.toStdString());
        const SharedCopyKind kind = PlaceSharedCopy(source, destination);
        EXPECT_NE(kind, SharedCopyKind::Copy) << "one file system, one owner: no copy of the data";
        EXPECT_EQ(Testing::ReadFile(destination), "payload bytes");
        EXPECT_EQ(Entries(QFileInfo(destination).path()), QStringList{"payload.zip"}) << "no part file stays";
        if (kind == SharedCopyKind::HardLink) {
            EXPECT_TRUE(SameInode(source, destination));
        }
    }
    EXPECT_EQ(Testing::ReadFile(source), "payload bytes") << "the source is never changed";
}

TEST(SharedFileCopy, AFileOfAnotherUserIsCopied)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to give the source to another user";
    }
    Testing::TempTree temp;
    const QString source = temp.WriteFile("package/payload.zip", "payload bytes");
    ASSERT_EQ(::chown(QFile::encodeName(source).constData(), 65534, 65534), 0);
    const QString destination = temp.Join("cache/payload.zip");

    // A second name would let that user change what this process keeps.
    EXPECT_EQ(PlaceSharedCopy(source, destination), SharedCopyKind::Copy);
    EXPECT_EQ(Testing::ReadFile(destination), "payload bytes");
    EXPECT_FALSE(SameInode(source, destination));
    EXPECT_EQ(StatusOf(destination).st_uid, ::geteuid());
}

} // namespace shared_file_copy_test

/*
 * Checks that PlaceSharedCopy gives each destination the source's bytes under an inode of its own,
 * whether the destination was missing, held other content or was a hard link to the source. The
 * helpers look at the result from outside, through lstat and a folder listing. The order matters:
 * the source is rewritten only after all three copies were placed, and then they are read a second
 * time.
 */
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
    // lstat looks at the name itself, so a symbolic link left in place of a copy would show its
    // own inode, not its target's.
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

bool SameInode(const QString& a, const QString& b)
{
    const struct stat first = StatusOf(a);
    const struct stat second = StatusOf(b);
    // An inode number is unique only within one device, so both must match.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QStringList Entries(const QString& folder)
{
    // Hidden is needed to catch a leftover part file whose name starts with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The source is a file of the user's package: a byte changed there later
// must not change the copy (an offline repair restores from it), so the
// copy never is a second name of the source, whoever owns it.
TEST(SharedFileCopy, TheCopyKeepsItsContentWhenTheSourceChangesLater)
{
    Testing::TempTree temp;
    const QString source = temp.WriteFile("package/payload.zip", "payload bytes");
    const QString stale = temp.WriteFile("cache/payload.zip", "an older, wrong payload");
    const QString linked = temp.Join("linked/payload.zip");
    ASSERT_TRUE(QDir().mkpath(temp.Join("linked")));
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(linked).constData()), 0)
        << "a former run's second name";
    if (Testing::IsRoot()) {
        // Only root can give a file away. With the source owned by 65534, a copy that kept the
        // source's owner would fail the st_uid check below.
        ASSERT_EQ(::chown(QFile::encodeName(temp.Join("package/payload.zip")).constData(), 65534, 65534), 0);
    }
    for (const QString& destination : {stale, temp.Join("new/folders/payload.zip"), linked}) {
        SCOPED_TRACE(destination.toStdString());
        PlaceSharedCopy(source, destination);
        EXPECT_EQ(Testing::ReadFile(destination), "payload bytes");
        EXPECT_FALSE(SameInode(source, destination));
        EXPECT_EQ(StatusOf(destination).st_uid, ::geteuid());
        EXPECT_EQ(Entries(QFileInfo(destination).path()), QStringList{"payload.zip"}) << "no part file stays";
    }
    Testing::WriteFileAt(source, "changed bytes");
    for (const QString& destination : {stale, temp.Join("new/folders/payload.zip"), linked}) {
        EXPECT_EQ(Testing::ReadFile(destination), "payload bytes") << destination.toStdString();
    }
}

} // namespace shared_file_copy_test

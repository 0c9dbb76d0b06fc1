/*
 * Checks CopyFileDirect on real files in a temporary tree: a copy carries content and permissions,
 * an existing destination stays as it is, and a failed copy leaves nothing behind.
 */
#include "core/io/copy_file_direct.h"

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::IO::CopyFileDirect;

TEST(CopyFileDirect, CopiesContentAndPermissions)
{
    Testing::TempTree tree;
    const QByteArray content(100000, 'c');
    const QString source = tree.WriteFile("tool", content);
    // This is mode 0544. The owner has no write permission, so the copy must end up read-only
    // although it had to be filled first.
    ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ReadOther));
    ASSERT_TRUE(CopyFileDirect(source, tree.Join("copy")));
    EXPECT_EQ(Testing::ReadFile(tree.Join("copy")), content);
    // The mask keeps Qt's user, group and other bits and leaves out the separate owner bits above
    // them.
    EXPECT_EQ(QFileInfo(tree.Join("copy")).permissions() & 0x0fff, QFileInfo(source).permissions() & 0x0fff);
    EXPECT_TRUE(CopyFileDirect(tree.WriteFile("empty"), tree.Join("empty copy")));
    EXPECT_EQ(QFileInfo(tree.Join("empty copy")).size(), 0);
}

TEST(CopyFileDirect, NeverTouchesAnExistingDestination)
{
    Testing::TempTree tree;
    const QString source = tree.WriteFile("source", "new");
    const QString existing = tree.WriteFile("existing", "old");
    // The target is relative, so it means "nowhere" inside the tree. QFileInfo::exists follows
    // links and reports false for this one, and a copy that simply created its destination would
    // write through the link.
    QFile::link("nowhere", tree.Join("dangling"));

    EXPECT_FALSE(CopyFileDirect(source, existing));
    EXPECT_EQ(Testing::ReadFile(existing), "old");
    // Cleaning up after a failure must not remove a destination that was there before the call.
    EXPECT_FALSE(CopyFileDirect(tree.Join("missing"), existing));
    EXPECT_EQ(Testing::ReadFile(existing), "old");
    EXPECT_FALSE(CopyFileDirect(source, tree.Join("dangling")));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("nowhere")));
}

TEST(CopyFileDirect, FailureLeavesNoDestination)
{
    Testing::TempTree tree;
    EXPECT_FALSE(CopyFileDirect(tree.Join("missing"), tree.Join("copy")));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("copy")));
    // On POSIX systems a folder can be opened for reading and only the read fails, so this error
    // can come later than that of a missing source.
    EXPECT_FALSE(CopyFileDirect(tree.MakeDir("folder"), tree.Join("copy")));
    EXPECT_FALSE(Testing::IsPresent(tree.Join("copy")));
    // The parent folders do not exist, and the copy is expected to fail instead of creating them.
    EXPECT_FALSE(CopyFileDirect(tree.WriteFile("source"), tree.Join("no/folder/copy")));
}

// Folders made for an installation location go when the location is given
// up, but only while they are empty real folders made here.
#include "installclient/package/location_folders.h"

#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace location_folders_test {
namespace {

using Testing::TempTree;

TEST(LocationFoldersTest, OnlyTheEmptyFoldersMadeHereGoAndOnlyWhenTheirLocationIsGivenUp)
{
    TempTree tree;
    const auto exists = [&](const QString& relative) { return QFileInfo::exists(tree.Join(relative)); };

    LocationFolders folders;
    // Refused: the chain made for it goes, the folder that was there stays.
    tree.MakeDir("base");
    ASSERT_TRUE(folders.Make(tree.Join("base/a/b/c")));
    EXPECT_TRUE(exists("base/a/b/c"));
    folders.Refuse();
    EXPECT_FALSE(exists("base/a"));
    EXPECT_TRUE(exists("base"));

    // Accepted twice along one path, then given up for another place: the
    // folders on the way to the current location stay until then.
    ASSERT_TRUE(folders.Make(tree.Join("base/p")));
    folders.Accept(tree.Join("base/p"));
    ASSERT_TRUE(folders.Make(tree.Join("base/p/q")));
    folders.Accept(tree.Join("base/p/q"));
    EXPECT_TRUE(exists("base/p/q"));
    ASSERT_TRUE(folders.Make(tree.Join("base/r")));
    folders.Accept(tree.Join("base/r"));
    EXPECT_FALSE(exists("base/p"));
    EXPECT_TRUE(exists("base/r"));

    // Something written into a made folder keeps it and the ones above.
    ASSERT_TRUE(folders.Make(tree.Join("base/x/y")));
    folders.Accept(tree.Join("base/x/y"));
    EXPECT_FALSE(exists("base/r"));
    tree.WriteFile("base/x/y/kept.txt", "user data");
    // A made folder replaced by a link to a folder elsewhere: neither the
    // link nor what it leads to is touched.
    ASSERT_TRUE(folders.Make(tree.Join("base/l")));
    folders.Accept(tree.Join("base/l"));
    ASSERT_TRUE(QDir(tree.Join("base/l")).removeRecursively());
    tree.MakeDir("elsewhere");
    ASSERT_TRUE(QFile::link(tree.Join("elsewhere"), tree.Join("base/l")));

    ASSERT_TRUE(folders.Make(tree.Join("base/last/one")));
    folders.Accept(tree.Join("base/last/one"));

    folders.RemoveEmpty();
    EXPECT_TRUE(exists("base/x/y/kept.txt"));
    EXPECT_FALSE(exists("base/last")) << "the last location, still empty, goes at the end";
    EXPECT_TRUE(QFileInfo(tree.Join("base/l")).isSymLink());
    EXPECT_TRUE(exists("elsewhere"));
    EXPECT_TRUE(exists("base"));
}

// A folder made here that the user removed and made again is theirs, and a
// folder above one made here replaced by a link leads nowhere: neither is
// removed, nor what the link leads to.
TEST(LocationFoldersTest, AFolderMadeAgainOrReachedThroughALinkStays)
{
    TempTree tree;
    tree.MakeDir("base");
    LocationFolders folders;
    ASSERT_TRUE(folders.Make(tree.Join("base/again")));
    folders.Accept(tree.Join("base/again"));
    // Made again while the old one is kept aside: another folder.
    ASSERT_TRUE(QDir().rename(tree.Join("base/again"), tree.Join("aside")));
    tree.MakeDir("base/again");

    ASSERT_TRUE(folders.Make(tree.Join("base/up/down")));
    folders.Accept(tree.Join("base/up/down"));
    ASSERT_TRUE(QDir().rename(tree.Join("base/up"), tree.Join("moved")));
    tree.MakeDir("elsewhere/down");
    ASSERT_TRUE(QFile::link(tree.Join("elsewhere"), tree.Join("base/up")));

    folders.RemoveEmpty();
    EXPECT_TRUE(QFileInfo(tree.Join("base/again")).isDir());
    EXPECT_TRUE(QFileInfo(tree.Join("base/up")).isSymLink());
    EXPECT_TRUE(QFileInfo(tree.Join("elsewhere/down")).isDir());
}

} // namespace
} // namespace location_folders_test
} // namespace ZolvaInstaller::InstallClient

// Copying into a package's cache folder and taking back only what was copied.
#include "stowkeeper/sequence/package_cache_copy.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::Sequence::PackageCacheCopy;

namespace {

// The fixture holds a complete source folder and the path of a package's cache folder.
// MainLogTest's own set-up has to run before the files are written.
class PackageCacheCopyTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        tree.WriteFile("source/manifest.json", "{}");
        tree.WriteFile("source/manifest.json.sig", "sig");
        tree.WriteFile("source/payloads/data.zip", "zip");
        // The path is only joined, not created, so tests can tell whether Copy made the folder or
        // found it there.
        target = tree.Join("cache/zolva.pkg,v=1.0");
    }

    TempTree tree;
    QString target;
};

TEST_F(PackageCacheCopyTest, UndoTakesBackOnlyTheCopiedFiles)
{
    // Another step's file list already lies in the package's cache folder.
    const QString fileList = tree.WriteFile("cache/zolva.pkg,v=1.0/archive.filelist", "a\nb\n");
    PackageCacheCopy copy;
    copy.Copy(tree.Join("source"), target, {"manifest.json", "manifest.json.sig", "payloads/data.zip"});
    EXPECT_EQ(ReadFile(target + "/payloads/data.zip"), "zip");
    EXPECT_EQ(ReadFile(target + "/manifest.json.sig"), "sig");

    EXPECT_TRUE(copy.Undo());
    // The payloads folder is gone as well: Undo removes folders that its deletions leave empty.
    // The package's folder stays because the file list is still in it.
    EXPECT_EQ(SnapshotTree(tree.Join("cache")).keys(), (QStringList{"zolva.pkg,v=1.0", "zolva.pkg,v=1.0/archive.filelist"}));
    EXPECT_EQ(ReadFile(fileList), "a\nb\n");
}

TEST_F(PackageCacheCopyTest, UndoOfACompleteCacheRemovesItsFolder)
{
    PackageCacheCopy copy;
    copy.Copy(tree.Join("source"), target, {"manifest.json", "payloads/data.zip"});
    EXPECT_TRUE(copy.Undo());
    EXPECT_FALSE(IsPresent(target));
    // Copy had to create the cache folder too, yet Undo stops at the package's folder and leaves
    // its parent, even when that is empty.
    EXPECT_TRUE(IsPresent(tree.Join("cache")));
}

TEST_F(PackageCacheCopyTest, AnEscapingNameIsRefusedBeforeAnythingIsCopied)
{
    tree.WriteFile("outside.txt", "secret");
    // The names climb out directly, climb out through a subfolder ("payloads/../../x" comes to
    // "../x"), are absolute, or are empty.
    for (const QString& name : {QString("../../outside.txt"), QString("payloads/../../x"), QString("/etc/passwd"),
                                QString()}) {
        PackageCacheCopy copy;
        // The valid manifest.json stands first on purpose. If names were checked one at a time
        // while copying, it would already lie in the target when the bad name is reached.
        EXPECT_THROW(copy.Copy(tree.Join("source"), target, {"manifest.json", name}), Core::CoreException)
            << name.toStdString();
        EXPECT_FALSE(IsPresent(target)) << name.toStdString();
        EXPECT_TRUE(copy.Copied().isEmpty());
    }
    EXPECT_FALSE(IsPresent(tree.Join("cache/outside.txt")));
}

TEST_F(PackageCacheCopyTest, AFailedCopyKeepsWhatItCopiedForUndo)
{
    QFile::remove(tree.Join("source/manifest.json.sig"));
    PackageCacheCopy copy;
    // Files are copied in the order of the list: manifest.json succeeds, the missing signature
    // throws, and data.zip is never reached.
    EXPECT_THROW(copy.Copy(tree.Join("source"), target, {"manifest.json", "manifest.json.sig", "payloads/data.zip"}),
                 Core::IO::FileNotFoundException);
    // The list is kept up to date during the copy and survives the exception, which is what lets
    // Undo clean up after a half-finished Copy.
    EXPECT_EQ(copy.Copied(), QList<QString>{target + "/manifest.json"});
    EXPECT_TRUE(copy.Undo());
    EXPECT_FALSE(IsPresent(target));
}

// The cache folder holds the files of an installation of the package for
// another product: the copy replaces them, and its undo leaves them.
TEST_F(PackageCacheCopyTest, UndoLeavesTheFilesThatWereThereBefore)
{
    tree.WriteFile("cache/zolva.pkg,v=1.0/manifest.json", "{}");
    tree.WriteFile("cache/zolva.pkg,v=1.0/manifest.json.sig", "sig");
    PackageCacheCopy copy;
    copy.Copy(tree.Join("source"), target, {"manifest.json", "manifest.json.sig", "payloads/data.zip"});
    // Copied names only files that were not in the target before, not everything that was copied.
    // The manifest and its signature are left out, and so Undo does not delete them.
    EXPECT_EQ(copy.Copied(), QList<QString>{target + "/payloads/data.zip"});

    EXPECT_TRUE(copy.Undo());
    EXPECT_EQ(SnapshotTree(target).keys(), (QStringList{"manifest.json", "manifest.json.sig"}));
    EXPECT_EQ(ReadFile(target + "/manifest.json.sig"), "sig");
}

// A copy that a kill cut short left its staging file beside the target; the
// next copy of that file removes it, and nothing else of that folder.
TEST_F(PackageCacheCopyTest, TheStagingFileOfACopyCutShortGoesWithTheNextCopy)
{
    // A staging file is named with a leading dot, the target's name, a hexadecimal part and
    // ".part". The hexadecimal part may differ in length, as the two leftovers show.
    const QString left = tree.WriteFile("cache/zolva.pkg,v=1.0/.manifest.json.sig.226dbe44.part", "si");
    const QString leftInAFolder = tree.WriteFile("cache/zolva.pkg,v=1.0/payloads/.data.zip.9f.part", "z");
    // Each of these breaks the pattern in one place: another file's name, a middle part that is
    // not hexadecimal, or no leading dot. A looser match in the clean-up would delete one of them.
    const QString others[] = {
        tree.WriteFile("cache/zolva.pkg,v=1.0/.other.json.226dbe44.part", "another file's"),
        tree.WriteFile("cache/zolva.pkg,v=1.0/.manifest.json.sig.notahex.part", "not a staging name"),
        tree.WriteFile("cache/zolva.pkg,v=1.0/manifest.json.sig.226dbe44.part", "not hidden"),
    };
    PackageCacheCopy copy;
    copy.Copy(tree.Join("source"), target, {"manifest.json", "manifest.json.sig", "payloads/data.zip"});

    EXPECT_FALSE(IsPresent(left));
    EXPECT_FALSE(IsPresent(leftInAFolder));
    for (const QString& other : others) {
        EXPECT_TRUE(IsPresent(other)) << other.toStdString();
    }
    EXPECT_EQ(ReadFile(target + "/manifest.json.sig"), "sig");
}

} // namespace

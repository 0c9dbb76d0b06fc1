/*
 * Checks the functions that answer questions about paths: the nearest existing folder, derived
 * names, access, disk space and text codec. The path does not have to exist for several of them;
 * they fall back to the closest folder above it. An empty path gives an empty result from the name
 * functions tested with it, but an exception from those that need a real folder.
 */
#include "core/io/file_queries.h"

#include "core/core_exception.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

TEST(FileQueries, ExistingDirWalksUpToTheNearestFolder)
{
    TempTree temp;
    temp.WriteFile("a/file.txt");
    EXPECT_EQ(IO::GetExistingDir(temp.Join("a/b/c/d")), temp.Join("a"));
    // A file is not a folder, so the answer is the folder that holds it.
    EXPECT_EQ(IO::GetExistingDir(temp.Join("a/file.txt")), temp.Join("a"));
    EXPECT_EQ(IO::GetExistingDir("/no-such-root-folder/b/c"), "/");
    // No part of this relative path exists, so the walk ends at the current folder.
    EXPECT_EQ(IO::GetExistingDir("no-such-relative/x"), QDir::currentPath());
    EXPECT_TRUE(IO::GetExistingDir("").isEmpty());
}

TEST(FileQueries, AbsoluteAndTemporaryNames)
{
    EXPECT_TRUE(IO::GetAbsolutePath("").isEmpty());
    EXPECT_EQ(IO::GetAbsolutePath("x/y"), QDir::currentPath() + "/x/y");
    EXPECT_EQ(IO::GetLongPath("/a/b"), "/a/b");
    EXPECT_EQ(IO::GetTmpFileName("a.json"), "a.json.tmp");
    EXPECT_TRUE(IO::GetTmpFileName("").isEmpty());
    EXPECT_EQ(IO::GetTempLocation(), "/tmp");
}

TEST(FileQueries, UserFriendlyNamesNumberThenFallBackToAUuid)
{
    TempTree temp;
    const QString path = temp.WriteFile("install.log");
    EXPECT_EQ(IO::GetUserFriendlyNonExistingFileName(temp.Join("new.log"), 3), temp.Join("new.log"));
    EXPECT_EQ(IO::GetUserFriendlyNonExistingFileName(path, 3), path + " (1)");
    temp.WriteFile("install.log (1)");
    temp.WriteFile("install.log (2)");
    // With (1) and (2) taken, the first free number is 3, which is still allowed because the limit
    // is inclusive.
    EXPECT_EQ(IO::GetUserFriendlyNonExistingFileName(path, 3), path + " (3)");
    temp.WriteFile("install.log (3)");
    // All numbers up to the limit are taken now, so a UUID in braces is added: 32 hex digits and 4
    // hyphens make the 36 characters of the pattern.
    const QString uuidName = IO::GetUserFriendlyNonExistingFileName(path, 3);
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(path) + R"( \{[0-9a-f-]{36}\}$)")
                    .match(uuidName)
                    .hasMatch())
        << uuidName.toStdString();
    // A limit of 0 leaves no number to try and leads straight to the UUID.
    EXPECT_TRUE(IO::GetUserFriendlyNonExistingFileName(path, 0).startsWith(path + " {"));

    // Markers in the path are part of the name, not places to fill.
    const QString marked = temp.WriteFile("a%1b%2.log");
    EXPECT_EQ(IO::GetUserFriendlyNonExistingFileName(marked, 3), marked + " (1)");
}

TEST(FileQueries, CheckPathBits)
{
    TempTree temp;
    EXPECT_EQ(IO::CheckPath(temp.Join("missing")), IO::PathMissing);
    EXPECT_EQ(IO::CheckPath(temp.Path()), IO::PathAccessible);
    const QString file = temp.WriteFile("plain.txt", "x");
    EXPECT_EQ(IO::CheckPath(file), IO::PathNotExecutable);
}

TEST(FileQueries, FreeSpaceAndRootOfTheNearestExistingFolder)
{
    TempTree temp;
    EXPECT_GT(IO::GetFreeDiskSpace(temp.Join("not/yet/there")), 0);
    EXPECT_FALSE(IO::GetRootPath(temp.Join("not/yet")).isEmpty());
    try {
        IO::GetFreeDiskSpace("");
        FAIL() << "no exception";
    } catch (const CoreException& e) {
        // An empty path has no folder to fall back to, in line with the empty result of
        // GetExistingDir.
        EXPECT_EQ(e.GetReason(), "Cannot get free space: failed to get last existing directory in the path ''.");
    }
    try {
        IO::GetRootPath("");
        FAIL() << "no exception";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Cannot get root path: failed to get last existing directory in the path ''.");
    }
}

TEST(FileQueries, FileCodecIsUtf8UnlessTheFileIsNot)
{
    TempTree temp;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    EXPECT_EQ(IO::GetFileCodec(temp.WriteFile("empty.txt")), utf8);
    EXPECT_EQ(IO::GetFileCodec(temp.Join("missing.txt")), utf8);
    // These bytes are valid UTF-8 with two-byte characters. In the next file the same word is
    // stored with 0xfc, which cannot occur in UTF-8, so the codec of the locale is chosen.
    EXPECT_EQ(IO::GetFileCodec(temp.WriteFile("utf8.txt", "gr\xc3\xbc\xc3\x9f")), utf8);
    EXPECT_EQ(IO::GetFileCodec(temp.WriteFile("latin1.txt", "gr\xfc\xdf")), QTextCodec::codecForLocale());
    EXPECT_FALSE(IO::IsPathMaliciousRecursive("/etc"));
}

#include "core/io/atomic_file.h"

#include "tests/support/temp_tree.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core::IO;
using namespace ZolvaInstaller::Testing;

namespace {

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

TEST(AtomicFile, CommitReplacesTheWholeFile)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old content that is longer");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        EXPECT_EQ(ReadFile(path), "old content that is longer") << "nothing changes before the commit";
        EXPECT_EQ(Entries(temp.Path()).size(), 2);
        ASSERT_TRUE(file.Commit()) << file.GetErrorText().toStdString();
    }
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"state.json"}));
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    TempTree temp;
    const QString path = temp.WriteFile("state.json", "old");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half of the new cont", 20));
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Entries(temp.Path()), QStringList({"state.json"}));
}

TEST(AtomicFile, MissingFolderFailsWithAReason)
{
    TempTree temp;
    AtomicFile file(temp.Join("no/such/folder/state.json"));
    EXPECT_FALSE(file.Open());
    EXPECT_TRUE(file.GetErrorText().contains("No such file or directory")) << file.GetErrorText().toStdString();
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
}

} // namespace

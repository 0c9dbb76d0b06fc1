// The list of texts kept in a plain text file, one entry per line.
#include "stowkeeper/utils/string_list.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/log_test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::Utils::StringList;

namespace {

// Saves lists to files in a temporary folder and loads them back, comparing the exact bytes on
// disk and the exact entries in memory. The tests fix the two sides of the format separately:
// saving writes even empty entries, loading drops them and appends to what the list holds. The
// later tests cover failures, where the old file or the old list must stay as it was. The case of
// a write cut short runs in a separate process, because a file size limit would otherwise hold for
// the whole test program.
class StringListTest : public MainLogTest {
protected:
    TempTree tree;
};

TEST_F(StringListTest, SavesOneEntryPerLineAndReadsBackTheNonEmptyOnes)
{
    // Neither folder of this path exists yet, so saving has to create both levels.
    const QString path = tree.Join("cache/A,v=1.0/filelist.cache");
    const StringList saved{"/opt/app/bin/tool one", "/opt/app/é/ünï.txt", "   ", "", "/opt/app/last"};
    saved.SaveToFile(path);

    // The folders are created; every entry ends with a line feed, the last one too.
    EXPECT_EQ(ReadFile(path), QString("/opt/app/bin/tool one\n/opt/app/é/ünï.txt\n   \n\n/opt/app/last\n").toUtf8());

    // Empty lines are dropped; a line of blanks is an entry. Loading appends.
    StringList loaded{"kept"};
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded, (QStringList{"kept", "/opt/app/bin/tool one", "/opt/app/é/ünï.txt", "   ", "/opt/app/last"}));
}

TEST_F(StringListTest, ReadsLinesEndedByEitherLineEnd)
{
    // The second line is just "\r\n": its carriage return must be removed before the line is
    // tested for emptiness, or "\r" would become an entry. The last line has no line end and still
    // counts.
    const QString path = tree.WriteFile("list", "first\r\n\r\nsecond\n\nthird");
    StringList loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded, (QStringList{"first", "second", "third"}));
}

// A list rewritten empty must not keep its old entries: a later removal
// would read files that are no longer the product's.
TEST_F(StringListTest, AnEmptyListIsWrittenAsAnEmptyFile)
{
    const QString existing = tree.WriteFile("existing", "old\n");
    StringList().SaveToFile(existing);
    // The same save is also tried where neither the file nor its folder exists; an empty list must
    // not be taken as nothing to do.
    StringList().SaveToFile(tree.Join("missing/list"));

    EXPECT_EQ(ReadFile(existing), "");
    ASSERT_TRUE(IsPresent(tree.Join("missing/list")));
    EXPECT_EQ(ReadFile(tree.Join("missing/list")), "");
    StringList loaded;
    loaded.LoadFromFile(existing);
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(StringListTest, ReplacesAnExistingFileWithAWarning)
{
    // The old content is longer than the new, so a file written over without being cut would show
    // the old tail.
    const QString path = tree.WriteFile("list", "a much longer earlier content\nsecond\n");
    StringList{"new"}.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "new\n");
    EXPECT_TRUE(Logged().contains(QString("SaveToFile: %1 exists. Will be overwritten.").arg(path)));
}

TEST_F(StringListTest, AFileThatCannotBeCreatedIsAnError)
{
    // A plain file in the place of the parent folder makes creation fail for any user, which
    // missing permissions would not do for root.
    tree.WriteFile("blocker", "a file where a folder should be");
    const QString path = tree.Join("blocker/list");
    try {
        StringList{"entry"}.SaveToFile(path);
        FAIL() << "no exception";
    } catch (const Core::IO::IOException& e) {
        EXPECT_EQ(e.GetReason(), QString("Unable to open file %1 for writing.").arg(path));
    }
}

TEST_F(StringListTest, AWriteCutShortKeepsTheContentTheFileHad)
{
    const QString path = tree.WriteFile("list", "/opt/app/first\n/opt/app/second\n");
    // 2000 entries of 100 bytes cannot be written within 64 KiB per file.
    const RunnerResult run = RunUnitRunner({"65536", "stringlist", path, "2000", "100"});
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_TRUE(run.standardError.startsWith(QString("Unable to write file %1").arg(path)))
        << run.standardError.toStdString();
    EXPECT_EQ(ReadFile(path), "/opt/app/first\n/opt/app/second\n");
    // Hidden files are listed too, so a temporary file left behind by the failed save would be
    // noticed.
    EXPECT_EQ(QDir(tree.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list"});

    // The same list fits without the limit.
    EXPECT_EQ(RunUnitRunner({"0", "stringlist", path, "2000", "100"}).exitCode, 0);
    // Each entry takes its 100 bytes and one line feed.
    EXPECT_EQ(QFileInfo(path).size(), 2000 * 101);
}

TEST_F(StringListTest, LoadingFailsWithTheReasonOfEachCase)
{
    const QString folder = tree.MakeDir("a-folder");
    const QString missing = tree.Join("missing");
    struct Case {
        const char* name;
        QString path;
        QString reason;
        QString file; // FileNotFoundException only
    } cases[] = {
        {"empty path", "", "LoadFromFile: file path is not provided (empty).", ""},
        {"missing file", missing, "LoadFromFile: File does not exist.", missing},
        {"a folder", folder, QString("LoadFromFile: unable to open %1 for reading.").arg(folder), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with an entry so that the check after the handlers can show that a
        // failed load changes nothing.
        StringList list{"before"};
        try {
            list.LoadFromFile(c.path);
            // This records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Core::IO::FileNotFoundException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
            EXPECT_EQ(e.GetFile(), c.file);
        } catch (const Core::CoreException& e) {
            EXPECT_EQ(e.GetReason(), c.reason);
            // Only the missing file has a file name in its row, so this fails if that case arrives
            // here as a less specific exception.
            EXPECT_TRUE(c.file.isEmpty());
            // The exception must be an ArgumentException for the empty path and for no other case;
            // the next line ties IOException to the folder in the same way.
            EXPECT_EQ(c.path.isEmpty(), dynamic_cast<const Core::ArgumentException*>(&e) != nullptr);
            EXPECT_EQ(c.path == folder, dynamic_cast<const Core::IO::IOException*>(&e) != nullptr);
        }
        EXPECT_EQ(list, QStringList{"before"});
    }
}

} // namespace

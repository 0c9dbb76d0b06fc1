/*
 * Follows a log file on a real file system through opening, appending and moving, and through the
 * cases where the logger must refuse. The fixture gives each test a fresh TempTree; the test
 * drives a Logger there and then reads the file back, as full lines with LogLines or as bare
 * message texts with LogTexts. The logger reports its path with links resolved, so expected paths
 * mostly go through Canonical, while some messages quote a path just as the caller passed it.
 * Refusals come back as false with a text, or as a CoreException from the constructor.
 */
#include "core/log/logger.h"

#include "core/core_exception.h"
#include "core/io/folder_handle.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

class LoggerTest : public LogTest {
protected:
    // Only the temporary folder is resolved, since it may itself be reached through a link. The
    // relative part is appended as it stands, so it may name a file that does not exist yet.
    QString Canonical(const QString& relative) const { return QDir(temp.Path()).canonicalPath() + "/" + relative; }
    TempTree temp;
};

TEST_F(LoggerTest, PathThroughALinkIsStoredResolved)
{
    temp.MakeDir("real");
    ASSERT_TRUE(QFile::link(temp.Join("real"), temp.Join("link")));
    // The log does not exist yet, so it is the folder in front of it that gets resolved. The
    // constructor creates the file at once, with no line written.
    Logger logger("", temp.Join("link/a.log"));
    EXPECT_EQ(logger.GetLogFilePath(), Canonical("real/a.log"));
    EXPECT_TRUE(QFileInfo::exists(Canonical("real/a.log")));
}

TEST_F(LoggerTest, ExistingFileIsAppendedTo)
{
    const QString path = temp.WriteFile("old.log", "first\n");
    {
        // The block ends the logger's life before the file is read, so the lines are counted in a
        // log nobody is writing.
        Logger logger("", path);
        logger.Write(Logger::info, "second");
    }
    const QStringList lines = LogLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "first");
    EXPECT_TRUE(lines[1].endsWith(" : MESSAGE : second"));
}

TEST_F(LoggerTest, OpenFailuresGiveTheirTexts)
{
    Logger first("", temp.Join("one.log"));
    QString error;
    Logger second("", temp.Join("two.log"));
    // The refusal depends on `first` still being alive and holding one.log; `second` is already
    // open on a file of its own.
    EXPECT_FALSE(second.Open(temp.Join("one.log"), error));
    EXPECT_EQ(error, QString("Logger for file path %1 exists already.").arg(Canonical("one.log")));

    temp.WriteFile("blocker", "a file where a folder should be");
    // A regular file stands where a folder is needed, so the creation fails even for root, whom
    // missing permissions would not stop.
    const QString blocked = temp.Join("blocker/sub/x.log");
    EXPECT_FALSE(second.Open(blocked, error));
    EXPECT_EQ(error, QString("Failed to create directory %1 for file %2.").arg(temp.Join("blocker/sub"), blocked));

    try {
        Logger failing("", blocked);
        FAIL() << "constructor did not throw";
    } catch (const CoreException& e) {
        // The constructor wraps the text that Open gives for the same path. `error` still holds it
        // from the failed call above, so the two steps must stay in this order.
        EXPECT_EQ(e.GetReason(), QString("Failed to open log file %1. %2").arg(blocked, error));
    }
}

TEST_F(LoggerTest, VerboseMoveKeepsEveryLineAndRecordsTheMove)
{
    Logger logger("main", temp.Join("a/log.txt"));
    logger.Write(Logger::info, "before the move");
    const QString oldPath = logger.GetLogFilePath();
    const QString target = temp.Join("b/moved.txt");
    ASSERT_TRUE(logger.MoveTo(target, true));
    logger.Write(Logger::info, "after the move");

    EXPECT_FALSE(QFileInfo::exists(oldPath));
    EXPECT_EQ(logger.GetLogFilePath(), Canonical("b/moved.txt"));
    // The order of the lines shows that the announcement follows what was already logged. It
    // quotes the target as passed, while the closing line gives the resolved path.
    EXPECT_EQ(LogTexts(logger.GetLogFilePath()),
              QStringList({"before the move", QString("Logger: Moving log file from %1 to %2").arg(oldPath, target),
                           QString("Logger: Log file moved to %1").arg(Canonical("b/moved.txt")), "after the move"}));
}

TEST_F(LoggerTest, MoveOntoAnExistingFileFailsAndReopensWhereItWas)
{
    Logger logger("", temp.Join("log.txt"));
    logger.Write(Logger::info, "kept");
    const QString occupied = temp.WriteFile("occupied.txt", "not a log\n");
    EXPECT_FALSE(logger.MoveTo(occupied, true));
    EXPECT_EQ(logger.GetLogFilePath(), Canonical("log.txt"));
    EXPECT_EQ(ReadFile(occupied), "not a log\n");
    const QStringList texts = LogTexts(logger.GetLogFilePath());
    // The verbose attempt adds two lines to the one written before it; the last gives the reason
    // and is marked as an error.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "kept");
    EXPECT_EQ(texts[2], QString("Logger: Failed to move log file. Can not replace existing file %1")
                            .arg(QFileInfo(occupied).absoluteFilePath()));
    EXPECT_TRUE(LogLines(logger.GetLogFilePath()).last().contains(" : ERROR : "));

    // Onto its own path is refused the same way; a quiet move leaves no trace.
    EXPECT_FALSE(logger.MoveTo(logger.GetLogFilePath(), false));
    EXPECT_EQ(LogTexts(logger.GetLogFilePath()).size(), 3);
}

// The file is written through the descriptor it was opened with: a move
// renames that file, and a link put at the new name right after the rename
// leads no line elsewhere.
TEST_F(LoggerTest, AMovedLogIsWrittenThroughTheFileItRenamed)
{
    const QString precious = temp.WriteFile("precious.conf", "root's\n");
    Logger logger("main", temp.Join("a/log.txt"));
    logger.Write(Logger::info, "before the move");
    // The inode number identifies the file whatever its name, so it is taken before the move and
    // compared afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(logger.GetLogFilePath()).constData(), &before), 0);
    temp.MakeDir("b");
    const QString moved = Canonical("b/moved.txt");
    // Stays -1 until the hook has run, then becomes 0 if both system calls succeeded or 1 if one
    // failed. The test for a negative value also keeps the hook from swapping twice.
    int swapped = -1;
    IO::FolderHandle::SetListedHook([&](const QString& folder) {
        if (folder == temp.Join("b") && swapped < 0) {
            // The rename has to come first, as it frees the name for the link; if it fails, `||`
            // skips the link.
            swapped = ::rename(QFile::encodeName(moved).constData(), QFile::encodeName(moved + ".aside").constData()) ||
                      ::symlink(QFile::encodeName(precious).constData(), QFile::encodeName(moved).constData());
        }
    });
    // The result is kept and asserted later: a failing ASSERT_TRUE leaves the test at once, and
    // the hook would stay set with references to dead local variables.
    const bool done = logger.MoveTo(temp.Join("b/moved.txt"), true);
    IO::FolderHandle::SetListedHook({});
    ASSERT_TRUE(done);
    ASSERT_EQ(swapped, 0);
    logger.Write(Logger::info, "after the move");
    logger.Flush();

    EXPECT_EQ(ReadFile(precious), "root's\n");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(moved + ".aside").constData(), &after), 0);
    // The log now has the name the hook gave it. Equal inodes rule out a move that copied the text
    // into a new file.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the open file itself was renamed";
    EXPECT_EQ(LogTexts(moved + ".aside").first(), "before the move");
    EXPECT_EQ(LogTexts(moved + ".aside").last(), "after the move");
}

// An existing log is appended to only when it is a regular file of this
// user with one name; a link at the name is never followed.
TEST_F(LoggerTest, AppendingRefusesALinkOrAFileWithAnotherName)
{
    const QString precious = temp.WriteFile("precious.conf", "root's\n");
    ASSERT_TRUE(QFile::link(precious, temp.Join("linked.log")));
    // QFile::link makes a symbolic link, ::link a hard one. The second name therefore leads to a
    // regular file, and just its count of names tells it apart from an ordinary log.
    ASSERT_EQ(::link(QFile::encodeName(precious).constData(), QFile::encodeName(temp.Join("second.log")).constData()),
              0);
    for (const char* name : {"linked.log", "second.log"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Logger("", temp.Join(name)), CoreException);
    }
    EXPECT_EQ(ReadFile(precious), "root's\n");
    EXPECT_TRUE(QFileInfo(temp.Join("linked.log")).isSymLink());
}

TEST_F(LoggerTest, ValidateLogDirectoryChecksInOrder)
{
    // The old text shows that success clears the error, down to a null string and not merely an
    // empty one.
    QString error = "stale";
    EXPECT_TRUE(Logger::ValidateLogDirectory(temp.Path(), error));
    EXPECT_TRUE(error.isNull());
    EXPECT_FALSE(Logger::ValidateLogDirectory(temp.Join("missing"), error));
    EXPECT_EQ(error, QString("Log directory passed \"%1\" does not exist").arg(temp.Join("missing")));
    const QString file = temp.WriteFile("plain");
    EXPECT_FALSE(Logger::ValidateLogDirectory(file, error));
    EXPECT_EQ(error, QString("Path \"%1\" passed as log directory is not a directory").arg(file));
}

TEST_F(LoggerTest, MoveIntoAFolderWithoutWritePermissionLeavesTheFile)
{
    MakeWorldUsable(temp.Path().toLocal8Bit().constData());
    const QString locked = temp.MakeDir("locked");
    // Others may list and enter the folder but not write to it, so the missing write permission is
    // the one obstacle to the move.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString logPath = temp.Join("w/log.txt");
    temp.MakeDir("w");
    MakeWorldUsable(temp.Join("w").toLocal8Bit().constData());
    // Root ignores permission bits, so the move has to run without its rights. The outcome comes
    // back as a number, 0 for the expected refusal and 1 for anything else.
    const int result = RunUnprivileged([&] {
        Logger logger("", logPath);
        const bool moved = logger.MoveTo(locked + "/log.txt", true);
        const QStringList texts = LogTexts(logger.GetLogFilePath());
        const QString expected = QString("Logger: Failed to move log file. Log directory passed \"%1\" has no write "
                                         "permissions")
                                     .arg(locked);
        if (moved || QFileInfo::exists(locked + "/log.txt") || texts.isEmpty() || texts.last() != expected) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace

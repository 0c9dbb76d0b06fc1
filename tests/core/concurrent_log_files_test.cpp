#include "core/log/logger.h"

#include "tests/support/log_test_support.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// The lines a log_writer run with this marker writes, in order.
QStringList LinesOfRun(const QString& marker, int count)
{
    QStringList lines;
    for (const char* place : {"before", "after"}) {
        for (int n = 0; n < count; ++n) {
            lines << QString("%1 %2 %3").arg(marker, place).arg(n);
        }
    }
    return lines;
}

// Many runs start together with a clock that stands still, so all of them
// invent the same log names, when the log is created and when it is moved.
TEST(ConcurrentLogFilesTest, RunsThatInventTheSameNameEachKeepAWholeLogOfTheirOwn)
{
    constexpr int runCount = 12;
    constexpr int lineCount = 300;
    TempTree temp;
    const QString first = temp.MakeDir("first");
    const QString second = temp.MakeDir("second");

    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < runCount; ++i) {
        auto& run = runs.emplace_back(std::make_unique<QProcess>());
        run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->start(LOG_WRITER_PROGRAM, {first, second, QString("run%1").arg(i), QString::number(lineCount)});
        ASSERT_TRUE(run->waitForStarted());
    }
    for (const auto& run : runs) { // all of them wait for this byte
        run->write("g");
        run->closeWriteChannel();
    }
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->exitCode(), 0);
    }

    EXPECT_EQ(QDir(first).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    const QStringList logs = QDir(second).entryList(QDir::Files);
    EXPECT_EQ(logs.size(), runCount) << logs.join(' ').toStdString();
    QSet<QString> markers;
    for (const QString& log : logs) {
        EXPECT_TRUE(log.endsWith(".log")) << log.toStdString();
        QStringList written;
        for (const QString& text : LogTexts(QDir(second).filePath(log))) {
            if (text.startsWith("run")) {
                written << text;
            }
        }
        ASSERT_FALSE(written.isEmpty()) << log.toStdString();
        const QString marker = written.first().section(' ', 0, 0);
        EXPECT_EQ(written, LinesOfRun(marker, lineCount)) << log.toStdString();
        markers.insert(marker);
    }
    EXPECT_EQ(markers.size(), runCount);
}

// A new log never writes into a file that has its name, nor through a link
// planted there (to another file or to nothing); it takes the next number.
TEST(ConcurrentLogFilesTest, ANewLogTakesTheNextFreeNumberAndLeavesWhatIsThereAlone)
{
    TempTree temp;
    const QString folder = QDir(temp.Path()).canonicalPath();
    const QString wanted = folder + "/stk.log";
    const QString victim = temp.WriteFile("victim", "kept\n");
    temp.WriteFile("stk.log", "another run\n");
    ASSERT_TRUE(QFile::link(victim, folder + "/stk-1.log"));
    ASSERT_TRUE(QFile::link(folder + "/missing", folder + "/stk-2.log"));

    {
        Logger logger("", wanted, Logger::Opening::CreateNew);
        EXPECT_EQ(logger.GetLogFilePath(), folder + "/stk-3.log");
        logger.Write(Logger::info, "mine");
    }
    EXPECT_EQ(ReadFile(wanted), "another run\n");
    EXPECT_EQ(ReadFile(victim), "kept\n");
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
    EXPECT_EQ(LogTexts(folder + "/stk-3.log"), QStringList({"mine"}));

    // Appending (the default) still opens the file with the name itself.
    Logger appending("", wanted);
    EXPECT_EQ(appending.GetLogFilePath(), wanted);
}

// A move never replaces another file: with a new log's opening the move
// takes the next free number, otherwise it is refused.
TEST(ConcurrentLogFilesTest, AMoveTakesTheNextFreeNumberOnlyForANewLog)
{
    TempTree temp;
    const QString folder = QDir(temp.Path()).canonicalPath();
    temp.WriteFile("to/stk.log", "another run\n");
    Logger logger("", folder + "/from/stk.log", Logger::Opening::CreateNew);
    logger.Write(Logger::info, "mine");

    EXPECT_FALSE(logger.MoveTo(folder + "/to/stk.log", false));
    EXPECT_EQ(logger.GetLogFilePath(), folder + "/from/stk.log");
    ASSERT_TRUE(logger.MoveTo(folder + "/to/stk.log", false, Logger::Opening::CreateNew));
    EXPECT_EQ(logger.GetLogFilePath(), folder + "/to/stk-1.log");
    EXPECT_EQ(ReadFile(folder + "/to/stk.log"), "another run\n");
    EXPECT_EQ(LogTexts(folder + "/to/stk-1.log"), QStringList({"mine"}));
}

} // namespace

namespace {

// A log moved to a folder on another file system (a --log-dir on another
// disk than the temporary folder) is copied there and the early file goes;
// what the run writes afterwards lands in the moved log. A copy that runs
// out of room leaves the log where it was, whole, and says why.
TEST(ConcurrentLogFilesTest, AMoveToAnotherFileSystemCopiesTheLog)
{
    SmallTmpfs other(64);
    if (!other.IsMounted()) {
        GTEST_SKIP() << "no file system of its own can be mounted here";
    }
    TempTree temp;
    const QString folder = QDir(temp.Path()).canonicalPath();
    Logger logger("", folder + "/early/inst.log", Logger::Opening::CreateNew);
    logger.Write(Logger::info, "before the move");

    const QString target = other.Path() + "/logs/inst.log";
    ASSERT_TRUE(logger.MoveTo(target, false, Logger::Opening::CreateNew));
    EXPECT_EQ(logger.GetLogFilePath(), target);
    EXPECT_FALSE(QFile::exists(folder + "/early/inst.log")) << "the early log is gone";
    logger.Write(Logger::info, "after the move");
    logger.Flush();
    EXPECT_EQ(LogTexts(target), QStringList({"before the move", "after the move"}));

    // Larger than the other file system can hold.
    Logger large("", folder + "/early/large.log", Logger::Opening::CreateNew);
    const QString line(1024, QLatin1Char('x'));
    for (int i = 0; i < 100; ++i) {
        large.Write(Logger::info, line);
    }
    large.Flush();
    EXPECT_FALSE(large.MoveTo(other.Path() + "/logs/large.log", false, Logger::Opening::CreateNew));
    EXPECT_EQ(large.GetLogFilePath(), folder + "/early/large.log");
    EXPECT_FALSE(QFile::exists(other.Path() + "/logs/large.log")) << "no half copy is left";
    EXPECT_EQ(LogTexts(folder + "/early/large.log").size(), 100);
}

} // namespace

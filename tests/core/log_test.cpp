/*
 * Drives the Log calls a program uses and reads the files back to see which lines were written,
 * where and in which form. The fixture opens a main log before each of its tests; tests that need
 * a user log or a log of one thread open it themselves. LogLines gives the lines as they stand in
 * the file, while LogTexts gives the text of whole records, with continuation lines joined again.
 * Level, pattern, policy and the kept lists are changed through static calls, so several tests set
 * or clear them first. An open call whose result is false has succeeded.
 */
#include "core/log/log.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <thread>
#include <vector>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

class LogFacadeTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // Resolved first, so that it can be compared with the path the log reports even if the
        // temporary folder is reached through a link.
        mainPath = QDir(temp.Path()).canonicalPath() + "/main.log";
        // If this fails, the test framework does not run the test body, so no test works without
        // its main log.
        ASSERT_FALSE(Log::OpenLogFile(mainPath, false, false));
    }

    TempTree temp;
    QString mainPath;
};

const QString forgedEnd = ">>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";
// Has the form of a real record's beginning. Together with the end line above it lets a message
// try to pass one of its lines off as a separate record.
const QString fakePrefix = "12/19/2026 14:00:00:000 : 1 : MESSAGE : <Stowkeeper> ";

struct RecordCase {
    const char* name;
    QString written; // the message as the caller builds it
    // Line feeds come back as line feeds, but escapes stay visible: a carriage return is read as a
    // backslash and an r. A leading | is read as \x7c, because on a first line it would look like
    // the continuation mark.
    QString read;    // the record's text as a reader gets it back
    // One more than the line feeds in the text: the output case has four, one of them at the end,
    // and so takes five lines. Escaped characters add none.
    qsizetype lines; // lines of the file it takes
};

// No text can start a record of its own: each further line of a text of
// several lines carries the whole prefix and the continuation mark, a value
// given to a format stays on its line, and other control characters are
// shown as escapes. Readers get every record back whole.
TEST_F(LogFacadeTest, NoTextStartsARecordOfItsOwn)
{
    const QList<RecordCase> cases = {
        {"a line feed spliced in", QString("value %1 end").arg("1\n" + forgedEnd), "value 1\n" + forgedEnd + " end", 2},
        {"a fake prefix spliced in", QString("value %1").arg("1\n" + fakePrefix + forgedEnd),
         "value 1\n" + fakePrefix + forgedEnd, 2},
        {"lines of output", "Application output:\nfirst\n\nlast\n", "Application output:\nfirst\n\nlast\n", 5},
        {"a further line that begins with the mark", "first\n| second", "first\n| second", 2},
        {"a first line that begins with the mark", "| not a continuation", "\\x7c not a continuation", 1},
        {"control characters", QString("carriage\rreturn, bell\a, tab\tkept, del\x7f"),
         "carriage\\rreturn, bell\\x07, tab\tkept, del\\x7f", 1},
        {"line breaks other readers know", QString::fromUtf8("next\u0085line\u2028and\u2029end, caf\u00e9 \u20ac"),
         QString::fromUtf8("next\\u0085line\\u2028and\\u2029end, caf\u00e9 \u20ac"), 1},
    };
    for (const RecordCase& c : cases) {
        Log::LogInfo(c.written);
    }
    // A line feed that arrives in a value is written as a backslash and an n, unlike one in the
    // message itself, so each of these two calls takes a single line.
    Log::LogInfo("value {} end", QString("1\n" + forgedEnd));
    Log::LogInfo("value {} end", std::string("a\rb\x1b[2J"));

    QStringList expected;
    // Starts with the two formatted messages, one line each. The cases add 2 + 2 + 5 + 2 + 1 + 1 +
    // 1 = 14, so the file has to hold 16 lines.
    qsizetype lineCount = 2;
    for (const RecordCase& c : cases) {
        expected << c.read;
        lineCount += c.lines;
    }
    expected << "value 1\\n" + forgedEnd + " end" << "value a\\rb\\x1b[2J end";
    EXPECT_EQ(LogTexts(mainPath), expected);

    const QStringList lines = LogLines(mainPath);
    EXPECT_EQ(lines.size(), lineCount) << lines.join('\n').toStdString();
    static const QRegularExpression prefix(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} : \d+ : MESSAGE : )");
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = prefix.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // On a further line the mark comes right after the prefix, so the forged end is found
        // behind "| " and never at the start of the text.
        const QString text = line.mid(match.capturedEnd());
        EXPECT_FALSE(text.startsWith(forgedEnd) || text.startsWith(fakePrefix)) << line.toStdString();
    }
}

// The lines of one record go to the file together: records that threads
// write at once never mix.
TEST_F(LogFacadeTest, RecordsOfSeveralLinesFromThreadsStayWhole)
{
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int r = 0; r < kRecords; ++r) {
                Log::LogInfo(QString("writer %1 record %2\nsecond line\nthird line").arg(t).arg(r));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    const QStringList texts = LogTexts(mainPath);
    // 4 writers with 200 records each give 800 texts from 2400 lines. A foreign line inside a
    // record would be joined to the wrong text and fail the pattern below.
    ASSERT_EQ(texts.size(), kThreads * kRecords);
    static const QRegularExpression record(R"(^writer \d record \d+\nsecond line\nthird line$)");
    for (const QString& text : texts) {
        EXPECT_TRUE(record.match(text).hasMatch()) << text.toStdString();
    }
}

TEST_F(LogFacadeTest, LinesFollowThePatternWithTheSystemsLevelNames)
{
    // Debug lines are dropped at the default level; without this the file would hold three lines
    // and not four.
    Log::SetDebugLogLevel(true);
    Log::Instance().Message(Log::debug, false, "<Test> a debug line");
    Log::Instance().Message(Log::info, false, "<Test> an info line");
    Log::Instance().Message(Log::warning, false, "<Test> a warning line");
    Log::Instance().Message(Log::error, false, "<Test> an error line");

    const QStringList lines = LogLines(mainPath);
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression pattern(
        R"(^(\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d):(\d{3}) : (\d+) : (DEBUG|MESSAGE|WARNING|ERROR) : (.*)$)");
    // In the file the info level is called MESSAGE.
    const char* levels[] = {"DEBUG", "MESSAGE", "WARNING", "ERROR"};
    const char* texts[] = {"<Test> a debug line", "<Test> an info line", "<Test> a warning line",
                           "<Test> an error line"};
    for (int i = 0; i < 4; ++i) {
        const auto match = pattern.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_LE(match.captured(1).toInt(), 12);
        EXPECT_EQ(match.captured(9), levels[i]);
        EXPECT_EQ(match.captured(10), texts[i]);
    }
}

TEST_F(LogFacadeTest, LevelsSwitchAndAlwaysReturnToInfo)
{
    Log::LogDebug("dropped at the default level");
    Log::SetDebugLogLevel(true);
    Log::LogDebug("kept at debug");
    // Off drops errors too, not just the lower levels.
    Log::SetOffLogLevel(true);
    Log::LogError("dropped while off");
    Log::SetDebugLogLevel(false);  // back to info, not to off
    Log::LogDebug("dropped at info");
    Log::LogInfo("kept at info");
    EXPECT_EQ(LogTexts(mainPath), QStringList({"kept at debug", "kept at info"}));
}

TEST_F(LogFacadeTest, FormattingOnlyWithValues)
{
    // Without values the text is not treated as a format, so braces in it are written as they are.
    Log::LogInfo("braces {} stay without values");
    Log::LogInfo("value {} and {}", 42, true);
    Log::LogInfo("text {} and {}", "c string", std::string("std string"));
    Log::LogInfo("{1} before {0}", 1, 2);
    // The text ends at the null character; what follows it does not reach the file.
    Log::LogInfo(QString("cut here") + QChar(0) + "lost");
    Log::Instance().Message(static_cast<Log::MessageType>(4), false, "type 4 writes nothing");
    // The open brace makes the formatting fail. The caller sees no exception, and the next message
    // is written as usual.
    Log::LogInfo("a lone { costs this line only", 1);
    Log::LogInfo("after the fault");
    EXPECT_EQ(LogTexts(mainPath),
              QStringList({"braces {} stay without values", "value 42 and true", "text c string and std string",
                           "2 before 1", "cut here", "after the fault"}));
}

TEST_F(LogFacadeTest, UserLogMessagesNeverFallBackToTheMainLog)
{
    // There is no user log here, so the message is lost even at error level; the main log must not
    // take it instead.
    Log::Instance().Message(Log::error, true, "for a user log that is not open");
    EXPECT_TRUE(LogLines(mainPath).isEmpty());
}

TEST_F(LogFacadeTest, UserInterfaceErrorsReachBothLogsAndTheList)
{
    // The list belongs to Log and not to an open file, so entries from earlier tests could still
    // be in it.
    Log::ClearUserInterfaceErrors();
    const QString userPath = QDir(temp.Path()).canonicalPath() + "/user.log";
    ASSERT_FALSE(Log::OpenUserLogFile(userPath, false));
    Log::LogUserInterfaceError("<Test> shown to the user");

    EXPECT_EQ(Log::GetUserInterfaceErrors(), QList<QString>({"<Test> shown to the user"}));
    const QStringList userLines = LogLines(userPath);
    ASSERT_FALSE(userLines.isEmpty());
    EXPECT_TRUE(userLines.last().endsWith(" : ERROR : <Test> shown to the user"));
    // One call gives one line in the main log, next to the line in the user log and the entry in
    // the list.
    EXPECT_EQ(LogLines(mainPath).filter("shown to the user").size(), 1);
    EXPECT_TRUE(LogLines(mainPath).last().contains(" : ERROR : "));
    Log::ClearUserInterfaceErrors();
    EXPECT_TRUE(Log::GetUserInterfaceErrors().isEmpty());
}

TEST_F(LogFacadeTest, EveryUserLogBeginsWithTheCommonInformation)
{
    // Common lines kept from before this test also open each user log. mid(before) skips them:
    // with 3 such lines the comparison starts at the fourth text.
    const int before = Log::GetUserCommonInfo().size();
    Log::LogUserCommonInfo("<Test> common one");
    Log::LogUserCommonInfo("<Test> common two");
    const QString first = QDir(temp.Path()).canonicalPath() + "/first.log";
    ASSERT_FALSE(Log::OpenUserLogFile(first, false));
    Log::Instance().Message(Log::info, true, "<Test> user line");
    Log::LogUserCommonInfo("<Test> common three");  // goes to the main log only while a user log is open
    const QString second = QDir(temp.Path()).canonicalPath() + "/second.log";
    ASSERT_FALSE(Log::OpenUserLogFile(second, false));

    const QStringList firstTexts = LogTexts(first);
    EXPECT_EQ(firstTexts.mid(before), QStringList({"<Test> common one", "<Test> common two", "<Test> user line"}));
    // The kept lines are written whenever a user log is opened, so the third one, which the first
    // log did not get, appears here.
    EXPECT_EQ(LogTexts(second).mid(before),
              QStringList({"<Test> common one", "<Test> common two", "<Test> common three"}));
    EXPECT_EQ(LogTexts(mainPath).filter("<Test>"),
              QStringList({"<Test> common one", "<Test> common two", "<Test> common three"}));
}

TEST_F(LogFacadeTest, ClearedCommonInformationStaysOutOfLaterUserLogs)
{
    Log::LogUserCommonInfo("<Test> from an earlier run");
    Log::ClearUserCommonInfo();
    Log::LogUserCommonInfo("<Test> current");
    const QString user = QDir(temp.Path()).canonicalPath() + "/user.log";
    ASSERT_FALSE(Log::OpenUserLogFile(user, false));
    Log::Instance().Message(Log::info, true, "<Test> user line");

    EXPECT_EQ(Log::GetUserCommonInfo(), QList<QString>({"<Test> current"}));
    // No lines have to be skipped here, because the list was emptied and holds just the one line
    // logged since.
    EXPECT_EQ(LogTexts(user), QStringList({"<Test> current", "<Test> user line"}));
}

TEST_F(LogFacadeTest, AThreadWithItsOwnLogWritesThere)
{
    const QString threadPath = QDir(temp.Path()).canonicalPath() + "/thread.log";
    QString seenPath;
    std::thread worker([&] {
        EXPECT_FALSE(Log::OpenLogFile(threadPath, true, false));
        // Asked inside the worker, since the answer depends on the calling thread: here it is the
        // worker's own log, although the main log is open as well.
        seenPath = Log::GetLogFilePath(false);
        Log::LogInfo("<Test> from the worker");
        // Closes only the log of this thread. The main log stays open and takes the line written
        // after the join.
        Log::CloseLogFile(true);
    });
    worker.join();
    Log::LogInfo("<Test> from the main thread");
    EXPECT_EQ(seenPath, threadPath);
    EXPECT_EQ(LogTexts(threadPath), QStringList({"<Test> from the worker"}));
    EXPECT_EQ(LogTexts(mainPath).filter("<Test>"), QStringList({"<Test> from the main thread"}));
}

TEST_F(LogFacadeTest, OpeningAFileThatIsInUseFailsAndLeavesNoMainLog)
{
    const QString userPath = QDir(temp.Path()).canonicalPath() + "/shared.log";
    ASSERT_FALSE(Log::OpenUserLogFile(userPath, false));
    EXPECT_TRUE(Log::OpenLogFile(userPath, false, false));
    // The refused open has also ended the main log from SetUp, so later messages are dropped and
    // do not go on into the old file.
    EXPECT_EQ(Log::GetLogger(false), nullptr);
    EXPECT_TRUE(Log::GetLogFilePath(false).isEmpty());
}

TEST_F(LogFacadeTest, UseExistingFileOpensExactlyThatFile)
{
    Log::CloseLogFile(false);
    // A policy for another folder shows that an existing file is opened under its own path, which
    // the policy would otherwise have changed.
    LogNamingPolicyFixedFolder elsewhere(temp.Join("elsewhere"));
    ASSERT_TRUE(Log::UpdateLocation(elsewhere));
    const QString existing = temp.WriteFile("existing.log", "earlier line\n");
    ASSERT_FALSE(Log::OpenLogFile(existing, false, true));
    Log::LogInfo("appended");
    EXPECT_EQ(QFileInfo(Log::GetLogFilePath(false)).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    EXPECT_EQ(LogLines(existing).first(), "earlier line");
    EXPECT_EQ(LogTexts(existing).last(), "appended");

    ASSERT_FALSE(Log::OpenLogFile("missing.log", false, true));  // asks the policy
    EXPECT_EQ(Log::GetLogFilePath(false), QDir(temp.Path()).canonicalPath() + "/elsewhere/missing.log");
}

class DumpedObject : public IObjectDumper {
public:
    // The braces show that a dump is written as plain text and not read as a format.
    QString DumpObject() const override { return "dumped {object}"; }
};

TEST_F(LogFacadeTest, DumpedObjectsAreDebugLines)
{
    Log::SetDebugLogLevel(true);
    Log::DumpObjectToLog(DumpedObject());
    ASSERT_EQ(LogLines(mainPath).size(), 1);
    EXPECT_TRUE(LogLines(mainPath).first().endsWith(" : DEBUG : dumped {object}"));
}

TEST_F(LogFacadeTest, ChangedPatternAppliesToOpenLogs)
{
    // %l stands for the level and %v for the text. The pattern wraps every line of a record, so
    // the second line of "two\nlines" also gets the level, the mark and the closing sign.
    Log::SetLoggerPattern("[%l] %v <");
    Log::LogWarning("patterned");
    Log::LogWarning("two\nlines");
    // The pattern is set for Log as a whole, so the usual one is put back. Lines already written
    // keep their form, which is why the check can follow.
    Log::SetLoggerPattern("%m/%d/%Y %H:%M:%S:%e : %t : %l : %v");
    EXPECT_EQ(LogLines(mainPath), QStringList({"[WARNING] patterned <", "[WARNING] two <", "[WARNING] | lines <"}));
}

// Uses no fixture, so nothing has opened a log for it; messages must then vanish without a
// failure, and the path of a log that is not open is empty.
TEST(LogWithoutFiles, MessagesForLogsThatAreNotOpenAreDropped)
{
    Log::CloseLogFile(false);
    Log::LogError("nowhere to go");
    EXPECT_EQ(Log::GetLogger(false), nullptr);
    EXPECT_TRUE(Log::GetLogFilePath(true).isEmpty());
}

}  // namespace

/*
 * Exercises where log files lie and how Qt's own messages get into them. The Qt tests send
 * messages before and after a log is open and read the file back; the others install a naming
 * policy with UpdateLocation, open logs by bare name and check which path results. Mind the two
 * senses of success: UpdateLocation returns true when it worked, while the result of the open
 * calls is true when they failed. Policy and open logs are reached through static Log calls, so
 * each test sets up the state it relies on.
 */
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/utils/qt_message_handler.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>

#include <thread>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

class LogLocationTest : public LogTest {
protected:
    void TearDown() override
    {
        // Puts Qt's default handler back before the base class tears down, so that messages sent
        // from then on no longer go to the handler of a finished test.
        qInstallMessageHandler(nullptr);
        LogTest::TearDown();
    }
    // With a policy in force the log reports resolved paths, so the expected ones start from the
    // resolved folder too. The two would differ where the temporary folder is reached through a
    // link.
    QString Canonical() const { return QDir(temp.Path()).canonicalPath(); }
    TempTree temp;
};

TEST_F(LogLocationTest, QtMessagesKeptBeforeTheLogOpenedFollowTheLaunchLine)
{
    Utils::QtMessageHandler capture;
    // No log is open yet, so these two messages are held back; the direct warning further down is
    // written at once.
    qWarning("early warning %d", 1);
    qDebug("early debug");

    const QString path = Canonical() + "/main.log";
    ASSERT_FALSE(Log::OpenLogFile(path, false, false));
    qWarning("direct warning");
    Log::LogInfo("<Installer> >>> THE INSTALLER IS LAUNCHED <<<");
    // Writes the held messages between a heading and an end line. They therefore stand after the
    // launch line although they were sent before it.
    Utils::QtMessageHandler::Flush();
    Utils::QtMessageHandler::Flush();  // nothing kept any more

    const QStringList lines = LogLines(path);
    const QStringList texts = LogTexts(path);
    EXPECT_EQ(texts, QStringList({"QtWarningMsg: direct warning", "<Installer> >>> THE INSTALLER IS LAUNCHED <<<",
                                  "QtMessageHandler: the following messages from Qt were captured earlier and saved:",
                                  "QtWarningMsg: early warning 1", "QtDebugMsg: early debug",
                                  "QtMessageHandler: end of cached messages"}));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[3].contains(" : WARNING : "));
    EXPECT_TRUE(lines[4].contains(" : MESSAGE : "));  // a Qt debug message is written as info
}

TEST_F(LogLocationTest, QtMessageTypesMapToLevels)
{
    const QString path = Canonical() + "/main.log";
    ASSERT_FALSE(Log::OpenLogFile(path, false, false));
    const QMessageLogContext context;
    Utils::QtMessageHandler::LogQtMessage(QtInfoMsg, context, "info");
    Utils::QtMessageHandler::LogQtMessage(QtCriticalMsg, context, "critical");
    // 17 is not a value of QtMsgType. Such a message is written under the info label instead of
    // being lost.
    Utils::QtMessageHandler::LogQtMessage(static_cast<QtMsgType>(17), context, "odd");
    EXPECT_EQ(LogTexts(path), QStringList({"QtInfoMsg: info", "QtCriticalMsg: critical", "QtInfoMsg: odd"}));
    EXPECT_TRUE(LogLines(path)[1].contains(" : ERROR : "));
}

TEST_F(LogLocationTest, CriticalMessageEndsTheProcessWhenAsked)
{
    const QString path = Canonical() + "/critical.log";
    // The statement runs in a child process, so neither the exit nor the changed setting touches
    // this one. The log file is what the child leaves for the check that follows.
    EXPECT_EXIT(
        {
            Log::OpenLogFile(path, false, false);
            Utils::QtMessageHandler::SetExitOnCritical(true);
            qCritical("probe failed");
        },
        ::testing::ExitedWithCode(1), "");
    // A critical message that ends the process carries the fatal label, whereas the test above
    // gets QtCriticalMsg for the same type.
    EXPECT_EQ(LogTexts(path), QStringList({"ExitOnCritical is set to On", "QtFatalMsg: probe failed"}));
}

TEST_F(LogLocationTest, UpdateLocationMovesTheOpenLogsAndAdoptsThePolicy)
{
    ASSERT_TRUE(Log::UpdateLocation(LogNamingPolicyFixedFolder(temp.Join("first"))));
    ASSERT_FALSE(Log::OpenLogFile("main.log", false, false));
    ASSERT_FALSE(Log::OpenUserLogFile("user.log", false));
    Log::LogInfo("<Test> before");
    Log::Instance().Message(Log::info, true, "<Test> user before");

    std::shared_ptr<Logger> threadLogger;
    // The join comes before threadLogger is read, so the two threads never use it at once. The
    // shared pointer keeps the logger usable after the thread that opened it has ended.
    std::thread([&] {
        Log::OpenLogFile("thread.log", true, false);
        threadLogger = Log::GetLogger(false);
    }).join();
    ASSERT_NE(threadLogger, nullptr);
    const QString threadPath = threadLogger->GetLogFilePath();

    ASSERT_TRUE(Log::UpdateLocation(LogNamingPolicyFixedFolder(temp.Join("second"))));
    EXPECT_EQ(Log::GetLogFilePath(false), Canonical() + "/second/main.log");
    EXPECT_EQ(Log::GetLogFilePath(true), Canonical() + "/second/user.log");
    EXPECT_FALSE(QFileInfo::exists(temp.Join("first/main.log")));
    EXPECT_EQ(threadLogger->GetLogFilePath(), threadPath);  // a thread's own log stays

    const QStringList mainTexts = LogTexts(Canonical() + "/second/main.log");
    EXPECT_TRUE(mainTexts.contains("<Test> before"));
    EXPECT_EQ(mainTexts.filter("Logger: ").size(), 2);
    EXPECT_TRUE(mainTexts.contains("Logger: Log file moved to " + Canonical() + "/second/main.log"));
    EXPECT_EQ(LogTexts(Canonical() + "/second/user.log").filter("<Test>"), QStringList({"<Test> user before"}));

    // The adopted policy names logs opened from now on.
    ASSERT_FALSE(Log::OpenUserLogFile("next.log", false));
    EXPECT_EQ(Log::GetLogFilePath(true), Canonical() + "/second/next.log");
}

TEST_F(LogLocationTest, FailedMoveKeepsThePreviousPolicy)
{
    ASSERT_TRUE(Log::UpdateLocation(LogNamingPolicyFixedFolder(temp.Join("first"))));
    ASSERT_FALSE(Log::OpenLogFile("main.log", false, false));
    // A file of the same name in the target folder makes the move fail; its content must be
    // neither replaced nor added to.
    temp.WriteFile("taken/main.log", "someone else's file\n");

    EXPECT_FALSE(Log::UpdateLocation(LogNamingPolicyFixedFolder(temp.Join("taken"))));
    EXPECT_EQ(Log::GetLogFilePath(false), Canonical() + "/first/main.log");
    EXPECT_EQ(ReadFile(temp.Join("taken/main.log")), "someone else's file\n");
    // Opening a second log by bare name shows that the policy, and not just the open main log, has
    // stayed with the first folder.
    ASSERT_FALSE(Log::OpenUserLogFile("user.log", false));
    EXPECT_EQ(Log::GetLogFilePath(true), Canonical() + "/first/user.log");
}

TEST_F(LogLocationTest, AfterResetABareNameIsThePath)
{
    ASSERT_TRUE(Log::UpdateLocation(LogNamingPolicyFixedFolder(temp.Join("first"))));
    ASSERT_FALSE(Log::OpenLogFile("main.log", false, false));
    // A fixed folder policy keeps only the last part of a name, so if it were still in force this
    // log would open as first/bare.log.
    const QString bare = Canonical() + "/bare.log";
    Log::CloseLogFile(false);
    Log::ResetNamingPolicy();
    ASSERT_FALSE(Log::OpenLogFile(bare, false, false));
    EXPECT_EQ(Log::GetLogFilePath(false), bare);
}

TEST_F(LogLocationTest, FailedOpenLeavesNoLogOfThatKind)
{
    ASSERT_FALSE(Log::OpenLogFile(Canonical() + "/ok.log", false, false));
    // A plain file where a folder is needed makes both opens below fail, even for root.
    temp.WriteFile("file");
    EXPECT_TRUE(Log::OpenLogFile(Canonical() + "/file/sub/x.log", false, false));
    // The failed open has also given up ok.log, which was open until then, so later messages do
    // not go on into the earlier file.
    EXPECT_EQ(Log::GetLogger(false), nullptr);
    EXPECT_TRUE(Log::OpenUserLogFile(Canonical() + "/file/sub/y.log", false));
    EXPECT_EQ(Log::GetLogger(true), nullptr);
}

}  // namespace

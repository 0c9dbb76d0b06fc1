// The back end's log holds values and output the run does not control: a
// property given on the command line and the output of a package's program.
// Whatever lines they hold, no line of the log reads as a record the run
// did not write, and a reader gets each record back whole.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/log_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString echoToolsId = "zolva.echo.tools";
const QString forgedEnd = ">>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";
const QString fakePrefix = "12/19/2026 14:00:00:000 : 1 : MESSAGE : ";

// The tools with a post-install program that prints its one argument, the
// property X.
TestPackageDescription EchoingTools()
{
    TestUnifiedPackage tools = ZipComponent(echoToolsId, toolFiles);
    const TestPayload script = TestPayload::Script("echo.sh", "printf '%s\\n' \"$1\"");
    tools.payloads << script;
    TestCustomAction action;
    action.id = "tools.echo";
    action.fileName = "[Payload]/" + script.fileName;
    action.parameters = {"[X]"};
    tools.customActions = {action};
    return ProductWith({tools});
}

TEST(BackEndLogRecords, APropertyWithLineBreaksForgesNoRecord)
{
    const BackEndRun run(EchoingTools());
    const QString value = "1\n" + forgedEnd + "\n" + fakePrefix + closingLineOk;
    QStringList arguments = run.Arguments("install", echoToolsId);
    arguments << "--property" << "X=" + value;
    const TestRunResult install = run.RunArguments(arguments);
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();

    const QStringList logs = BackEndLogFiles(run.package.LogFolder());
    ASSERT_EQ(logs.size(), 1);
    const QList<LogRecord> records = LogRecords(logs.first());
    ASSERT_FALSE(records.isEmpty());

    // One closing record, the last; the program's output is one record that
    // holds the value whole.
    const auto closes = [](const LogRecord& record) {
        return record.text.startsWith(forgedEnd) || record.text.startsWith(closingLineOk);
    };
    EXPECT_EQ(std::count_if(records.cbegin(), records.cend(), closes), 1);
    EXPECT_EQ(records.last().text, closingLineOk);
    const auto holdsOutput = [&](const LogRecord& record) {
        return record.text == "Application output:\n" + value + "\n";
    };
    EXPECT_EQ(std::count_if(records.cbegin(), records.cend(), holdsOutput), 1);

    // Every line of the file carries the log's own prefix; none goes on with
    // the forged texts.
    static const QRegularExpression prefix(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:\d{3} : \d+ : [A-Z]+ : )");
    for (const QString& line : LogLines(logs.first())) {
        const QRegularExpressionMatch match = prefix.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const QString text = line.mid(match.capturedEnd());
        EXPECT_FALSE(text.startsWith(forgedEnd) || text.startsWith(fakePrefix)) << line.toStdString();
    }
}

} // namespace

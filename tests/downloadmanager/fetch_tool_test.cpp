#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/process_state.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>

namespace {

using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::TempTree;
using ZolvaInstaller::Testing::WaitUntil;
using ZolvaInstaller::Testing::WaitUntilStopped;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun Fetch(const QStringList& arguments)
{
    QProcess tool;
    tool.start(FETCH_TOOL_PROGRAM, arguments);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
}

// The sha256sum lines of the files, as the tool wrote them.
QString Sums(const TempTree& folder, const QStringList& names)
{
    QProcess sums;
    sums.setWorkingDirectory(folder.Path());
    sums.start("sha256sum", names);
    sums.waitForFinished(30000);
    return QString::fromUtf8(sums.readAllStandardOutput());
}

class FetchToolTest : public ::testing::Test {
protected:
    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    HttpTestServer server;
    TempTree output;
};

// The files the tool writes are the served ones, checked with sha256sum.
TEST_F(FetchToolTest, DownloadedFilesMatchTheServedContent)
{
    const QStringList names = {"one.bin", "two.bin", "three.bin", "empty.bin"};
    const QList<qint64> sizes = {1, 200000, 3 * 1024 * 1024 + 7, 0};
    QString expected;
    QStringList urls;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray content = PatternContent(sizes[i], quint32(i + 7));
        server.Serve("/files/" + names[i].toUtf8(), content);
        expected += QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()) + "  " +
                    names[i] + "\n";
        urls.append(server.Url("/files/" + names[i]));
    }
    TempTree listFolder;
    const QString list = listFolder.WriteFile("urls.txt", (urls.mid(1).join("\n") + "\n").toUtf8());

    const ToolRun run = Fetch({output.Path(), urls.first(), "--list", list});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.endsWith("batch RC_OK\n"));
    EXPECT_EQ(run.output.count("RC_OK "), 4);
    EXPECT_EQ(Sums(output, names), expected);
}

TEST_F(FetchToolTest, MissingFileFailsTheRun)
{
    server.Serve("/there.bin", "x");
    const ToolRun run = Fetch({output.Path(), "--attempts", "0", server.Url("/there.bin"), server.Url("/missing.bin")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("batch RC_REQUESTED_CONTENT_ERROR")) << run.output.toStdString();
    EXPECT_EQ(Fetch({}).exitCode, 3);
    EXPECT_EQ(Fetch({output.Path(), "--attempts", "11", server.Url("/there.bin")}).exitCode, 3);
}

// A limit that judges the server by time, alone in each case: the idle
// time-out of a range request, the pace and the deadline of a file, of a
// batch and of a single file.
struct TimeLimit {
    const char* name;
    QStringList options;
};

void PrintTo(const TimeLimit& limit, std::ostream* out)
{
    *out << limit.name;
}

constexpr int limitMs = 3000;

class FetchStoppedPastALimit : public FetchToolTest, public ::testing::WithParamInterface<TimeLimit> {};

// The fetch is stopped (SIGSTOP, as a terminal's Ctrl-Z stops it) while the
// server holds its answer, for twice the limit, then continued, and the
// server answers at once: the file arrives. The time the fetch was stopped
// is its own, not the server's, which would otherwise be cut off as it
// answers.
TEST_P(FetchStoppedPastALimit, TheStoppedTimeIsNotTheServers)
{
    const QByteArray content = PatternContent(64 * 1024, 5);
    server.Serve("/held.bin", content);
    server.AddFault("/held.bin",
                    HttpFault::Make(HttpFault::Kind::StallBeforeHeaders, 0, 0).ForMethod("GET").Times(1));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(FETCH_TOOL_PROGRAM,
               QStringList{output.Path(), "--attempts", "0"} + GetParam().options + QStringList{server.Url("/held.bin")});
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return server.StalledCount() == 1 || tool.state() != QProcess::Running; }, 60000));
    ASSERT_EQ(tool.state(), QProcess::Running) << tool.readAll().toStdString();

    const auto stoppedAt = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid_t(tool.processId()), SIGSTOP), 0);
    ASSERT_TRUE(WaitUntilStopped(tool)) << tool.readAll().toStdString();
    // The span of the stop is what is tested: nothing else to wait for.
    std::this_thread::sleep_until(stoppedAt + std::chrono::milliseconds(2 * limitMs));
    ASSERT_EQ(::kill(pid_t(tool.processId()), SIGCONT), 0);
    ASSERT_TRUE(WaitUntil([&] { return !ZolvaInstaller::Testing::IsStopped(tool.processId()); }));
    server.ReleaseStalls();

    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString shown = QString::fromUtf8(tool.readAll());
    EXPECT_EQ(tool.exitCode(), 0) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(GetParam().options.contains("--single") ? "file RC_OK\n" : "batch RC_OK\n"))
        << shown.toStdString();
    EXPECT_EQ(ZolvaInstaller::Testing::ReadFile(output.Join("held.bin")), content);
}

const QString limit = QString::number(limitMs);

INSTANTIATE_TEST_SUITE_P(
    Limits, FetchStoppedPastALimit,
    ::testing::Values(TimeLimit{"BatchIdleTimeout", {"--timeout", limit}},
                      TimeLimit{"BatchPace", {"--pace", "1024/" + limit}},
                      TimeLimit{"BatchDeadline", {"--deadline", limit}},
                      TimeLimit{"SinglePace", {"--single", "--pace", "1024/" + limit}},
                      TimeLimit{"SingleDeadline", {"--single", "--deadline", limit}}),
    [](const ::testing::TestParamInfo<TimeLimit>& info) { return std::string(info.param.name); });

} // namespace

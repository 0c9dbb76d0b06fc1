#include "downloadmanager/download_controller.h"
#include "downloadmanager/file_downloader.h"
#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/tls_policy.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::BatchEvents;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::SmallTmpfs;
using ZolvaInstaller::Testing::TempTree;

TEST(DownloadControllerTest, SpeedIsTheSumOfRoundedDownShares)
{
    EXPECT_EQ(DownloadController::AverageSpeed({1000, 1000, 1001}), 999u);
    EXPECT_EQ(DownloadController::AverageSpeed({}), 0u);
    EXPECT_EQ(DownloadController::AverageSpeed({7}), 7u);
    EXPECT_EQ(DownloadController::AverageSpeed({5, 5, 5, 5, 6}), 5u);
}

TEST(DownloadControllerTest, DefaultsAndTlsPolicy)
{
    const DownloadController controller({}, 2);
    EXPECT_EQ(controller.GetProgressInterval(), 2000);
    EXPECT_EQ(controller.GetRetryDelay(), 10000);
    EXPECT_EQ(CheckInternetConnectionTimeout, 10000);
    EXPECT_TRUE(ZolvaInstaller::Core::DownloadManager::TlsPolicy::IsInstalled());
}

class BatchTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    void SetUp() override
    {
        DownloadManagerTest::SetUp();
        manager->SetRetryDelay(200);
        manager->SetProgressInterval(100);
    }

    Job JobFor(const QByteArray& path) const
    {
        return Job{server.Url(QString::fromLatin1(path)), target.Join("out" + QString::fromLatin1(path))};
    }

    HttpTestServer server;
    TempTree target;
};

// A connection check that finds no server ends the batch with a connection
// error and no job result; a resume checks again and runs the batch.
TEST_F(BatchTest, ConnectionCheckFailureThenResume)
{
    const QByteArray content = PatternContent(5000);
    server.Serve("/a.bin", content);
    server.StopListening();
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(), QStringList({"finished RC_CONNECTION_SETUP_ERROR"}));
    // The user reads which server could not be reached, and why.
    const QUrl url(server.Url("/a.bin"));
    EXPECT_TRUE(ZolvaInstaller::Core::Log::GetUserInterfaceErrors().contains(
        QString("[DownloadFailedNoConnection|Host[%1:%2]|Reason[Connection refused]]").arg(url.host()).arg(url.port())))
        << ZolvaInstaller::Core::Log::GetUserInterfaceErrors().join('\n').toStdString();

    server.Listen();
    emit handle->resumeDownload();
    ASSERT_TRUE(events.WaitForFinished(2));
    EXPECT_EQ(events.Outcomes(),
              QStringList({"finished RC_CONNECTION_SETUP_ERROR", "job a.bin RC_OK", "finished RC_OK"}));
    EXPECT_EQ(ReadFile(JobFor("/a.bin").path), content);
    EXPECT_TRUE(WaitForLogged("Resume download after network setup error"));
}

// A file whose server cannot be reached once the check has passed (it is
// another server, or it went away) is told as the check tells it, and its
// result says so; a file of a server that answers says nothing of the kind.
TEST_F(BatchTest, AServerThatCannotBeReachedIsToldAsSuch)
{
    manager->SetDownloadRetryAttempts(0);
    server.Serve("/a.bin", PatternContent(5000));
    HttpTestServer gone;
    gone.Serve("/b.bin", PatternContent(5000));
    const Job unreachable{gone.Url("/b.bin"), target.Join("out/b.bin")};
    gone.StopListening();
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), unreachable}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.results, QList<ResponseCode>{RC_CONNECTION_SETUP_ERROR});
    EXPECT_EQ(events.notReached, QStringList{"b.bin"});
    const QStringList errors = ZolvaInstaller::Core::Log::GetUserInterfaceErrors();
    const QString host = QString("127.0.0.1:%1").arg(gone.Port());
    EXPECT_TRUE(errors.contains(QString("[DownloadFailedNoConnection|Host[%1]|Reason[Connection refused]]").arg(host)))
        << errors.join('\n').toStdString();
    EXPECT_FALSE(errors.join('\n').contains(QString("[DownloadFailedNetworkError|Host[%1]").arg(host)))
        << errors.join('\n').toStdString();
}

// A batch download writes its part file anew: a link at the part file's
// name, or at the download's, is replaced and its target stays as it was.
TEST_F(BatchTest, LinksAtThePartNameLeaveTheirTargetsAlone)
{
    const QByteArray content = PatternContent(200000);
    server.Serve("/a.bin", content);
    const QString outsidePart = target.WriteFile("outside/part.conf", "keep the part");
    const QString outsideTarget = target.WriteFile("outside/target.conf", "keep the target");
    const QString path = JobFor("/a.bin").path;
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(QFile::link(outsidePart, path + ".part"));
    ASSERT_TRUE(QFile::link(outsideTarget, path));

    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(), QStringList({"job a.bin RC_OK", "finished RC_OK"}));
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(ReadFile(outsidePart), "keep the part");
    EXPECT_EQ(ReadFile(outsideTarget), "keep the target");
}

// The second of two files fails once: the first is reported as soon as it is
// done, the second after the retry, then the last progress and the end.
TEST_F(BatchTest, OneFailureIsRetriedAfterTheDelay)
{
    const QByteArray first = PatternContent(3000, 1);
    const QByteArray second = PatternContent(3000, 2);
    server.Serve("/a.bin", first);
    server.Serve("/b.bin", second);
    server.AddFault("/b.bin", HttpFault::Make(HttpFault::Kind::DropAfter, 10, 300).ForMethod("GET").Times(1));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), JobFor("/b.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    EXPECT_TRUE(events.Outcomes().endsWith("finished RC_OK")) << events.events.join(", ").toStdString();
    EXPECT_EQ(events.Outcomes().count("job a.bin RC_OK"), 1);
    EXPECT_EQ(events.events.mid(events.events.size() - 3),
              QStringList({"job b.bin RC_OK", "progress", "finished RC_OK"}));
    ASSERT_FALSE(events.progress.isEmpty());
    EXPECT_EQ(events.progress.last()[0], 6000u);
    EXPECT_EQ(events.progress.last()[1], 6000u);
    EXPECT_EQ(ReadFile(JobFor("/a.bin").path), first);
    EXPECT_EQ(ReadFile(JobFor("/b.bin").path), second);
    qsizetype getsOfB = 0;
    for (const auto& request : server.Requests("GET")) {
        getsOfB += request.target == "/b.bin" ? 1 : 0;
    }
    EXPECT_GE(getsOfB, 2) << "b is tried again";
    EXPECT_EQ(events.retries, QStringList({"b.bin 2/3 200 ms"}));
    EXPECT_TRUE(WaitForLogged("DownloadManager: Download retry required. remaining attempts: 2"));
    EXPECT_TRUE(
        WaitForLogged("DownloadManager: Start Retry download timer for 200 ms .Download retry remaining attempts: 1 "));
}

// With two retries a failing batch is tried three times, then the holder
// gets the failing job and the end with its code.
TEST_F(BatchTest, RetriesRunOutAfterThreeTries)
{
    server.Serve("/a.bin", PatternContent(2000));
    server.AddFault("/a.bin", HttpFault::WithStatus(500).ForMethod("GET"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(),
              QStringList({"job a.bin RC_REQUESTED_CONTENT_ERROR", "finished RC_REQUESTED_CONTENT_ERROR"}));
    EXPECT_EQ(server.Requests("GET").size(), 3);
    EXPECT_EQ(events.retries, QStringList({"a.bin 2/3 200 ms", "a.bin 3/3 200 ms"}));
    QTest::qWait(500);
    EXPECT_EQ(server.Requests("GET").size(), 3) << "no further try";
}

struct FullTarget {
    const char* name;
    bool tmpfs;
};

class FullDiskTest : public BatchTest, public ::testing::WithParamInterface<FullTarget> {};

// A file-system error ends the batch at once with RC_FILE_SYSTEM_ERROR,
// whatever attempts remain.
TEST_P(FullDiskTest, FileSystemErrorIsNotRetried)
{
    server.Serve("/a.bin", PatternContent(512 * 1024));
    SmallTmpfs disk(64);
    Job job = JobFor("/a.bin");
    if (GetParam().tmpfs) {
        if (!disk.IsMounted()) {
            GTEST_SKIP() << "this process cannot mount a small tmpfs; the /dev/full case covers the error";
        }
        job.path = disk.Path() + "/a.bin";
    } else {
        job.path = "/dev/full";
    }
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({job}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.results, QList<ResponseCode>({RC_FILE_SYSTEM_ERROR}));
    EXPECT_TRUE(events.Outcomes().contains("finished RC_FILE_SYSTEM_ERROR"));
    const qsizetype gets = server.Requests("GET").size();
    QTest::qWait(600);
    EXPECT_EQ(server.Requests("GET").size(), gets) << "nothing is tried again";
    EXPECT_EQ(CountLogged("Download retry required"), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FullDiskTest,
                         ::testing::Values(FullTarget{"SmallTmpfs", true}, FullTarget{"DevFull", false}),
                         [](const ::testing::TestParamInfo<FullTarget>& info) { return info.param.name; });

// A cancel reports the end first, then every unfinished file as cancelled;
// a second cancel only logs.
TEST_F(BatchTest, CancelReportsTheEndThenEachUnfinishedFile)
{
    server.Serve("/a.bin", PatternContent(2000, 1));
    server.Serve("/b.bin", PatternContent(2000, 2));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10).ForMethod("GET"));
    server.AddFault("/b.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10).ForMethod("GET"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), JobFor("/b.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests("GET").size() == 2; }, 20000));

    emit handle->cancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.Outcomes().size() == 3; }, 20000));
    const QStringList outcomes = events.Outcomes();
    EXPECT_EQ(outcomes.first(), "finished RC_CANCELED");
    EXPECT_TRUE(outcomes.contains("job a.bin RC_CANCELED"));
    EXPECT_TRUE(outcomes.contains("job b.bin RC_CANCELED"));

    emit handle->cancelDownload();
    EXPECT_TRUE(WaitForLogged("Get external cancel, but already stopped"));
    EXPECT_EQ(events.Outcomes().size(), 3);
}

// A cancel while the batch waits for its retry ends it at once instead of
// letting the retry run later.
TEST_F(BatchTest, CancelDuringTheRetryWaitEndsTheBatch)
{
    manager->SetRetryDelay(60000);
    server.Serve("/a.bin", PatternContent(2000));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::DropAfter, 10).ForMethod("GET").Times(1));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(WaitForLogged("DownloadManager: Start Retry download timer for 60000 ms"));
    EXPECT_TRUE(events.Outcomes().isEmpty());

    const qsizetype gets = server.Requests("GET").size();
    emit handle->cancelDownload();
    ASSERT_TRUE(events.WaitForFinished(1, 10000)) << "the cancel does not wait for the retry";
    EXPECT_EQ(events.Outcomes(), QStringList({"finished RC_CANCELED", "job a.bin RC_CANCELED"}));
    QTest::qWait(300);
    EXPECT_EQ(server.Requests("GET").size(), gets) << "the retry does not run";
}

TEST_F(BatchTest, ResumeOfARunningBatchOnlyLogs)
{
    server.Serve("/a.bin", PatternContent(2000));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10, 500).ForMethod("GET"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests("GET").size() == 1; }, 20000));
    emit handle->resumeDownload();
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    EXPECT_TRUE(WaitForLogged("Ignore resume download, already in progress"));
    EXPECT_EQ(server.Requests("GET").size(), 1);
}

// A batch with nothing to fetch, or with the same job twice, still ends.
TEST_F(BatchTest, EmptyAndDuplicateBatchesFinish)
{
    {
        std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({}));
        BatchEvents events(handle.get());
        ASSERT_TRUE(events.WaitForFinished());
        EXPECT_EQ(events.Outcomes(), QStringList({"finished RC_OK"}));
    }
    {
        std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({Job{"", target.Join("no-url")}}));
        BatchEvents events(handle.get());
        ASSERT_TRUE(events.WaitForFinished());
        EXPECT_EQ(events.Outcomes(), QStringList({"finished RC_OK"}));
    }
    const QByteArray content = PatternContent(2500);
    server.Serve("/a.bin", content);
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(), QStringList({"job a.bin RC_OK", "finished RC_OK"}));
    EXPECT_EQ(ReadFile(JobFor("/a.bin").path), content);
    EXPECT_EQ(server.Requests("GET").size(), 1);
}

struct UnsizedCase {
    const char* name;
    QByteArray content;
    bool withoutLength; // 200, no Content-Length, the connection closes at the end
    ResponseCode code;
};

class UnsizedFileTest : public BatchTest, public ::testing::WithParamInterface<UnsizedCase> {};

// A file whose answer tells no size is read to its end; an empty body of
// unknown length is no proof of an empty file and fails. A file that is
// empty on the server arrives empty.
TEST_P(UnsizedFileTest, SizeComesFromTheAnswerOrTheFileFails)
{
    manager->SetDownloadRetryAttempts(0);
    server.Serve("/a.bin", GetParam().content);
    if (GetParam().withoutLength) {
        server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::WholeWithoutLength).ForMethod("GET"));
    }
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    const QString code = ResponseCodeName(GetParam().code);
    EXPECT_EQ(events.Outcomes(), QStringList({"job a.bin " + code, "finished " + code}));
    if (GetParam().code == RC_OK) {
        EXPECT_EQ(ReadFile(JobFor("/a.bin").path), GetParam().content);
    } else {
        EXPECT_FALSE(QFileInfo::exists(JobFor("/a.bin").path));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsizedFileTest,
                         ::testing::Values(UnsizedCase{"Streamed", PatternContent(5000), true, RC_OK},
                                           UnsizedCase{"StreamedEmpty", "", true, RC_REQUESTED_CONTENT_ERROR},
                                           UnsizedCase{"EmptyOnTheServer", "", false, RC_OK}),
                         [](const ::testing::TestParamInfo<UnsizedCase>& info) { return info.param.name; });

// Progress reports the bytes received of the probed total; speeds are bytes
// per second of the interval.
TEST_F(BatchTest, ProgressCountsTowardsTheProbedTotal)
{
    server.Serve("/a.bin", PatternContent(4000, 1));
    server.Serve("/b.bin", PatternContent(6000, 2));
    server.AddFault("/b.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 1000, 600).ForMethod("GET"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), JobFor("/b.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    ASSERT_GE(events.progress.size(), 2);
    unsigned long long previous = 0;
    for (const auto& report : events.progress) {
        EXPECT_GE(report[0], previous);
        EXPECT_LE(report[0], 10000u);
        previous = report[0];
    }
    EXPECT_EQ(events.progress.last()[0], 10000u);
    EXPECT_EQ(events.progress.last()[1], 10000u);
    // While b stalls, a is done and b has 1000 bytes: a tick sees 5000 of 10000.
    bool sawStall = false;
    for (const auto& report : events.progress) {
        sawStall = sawStall || (report[0] == 5000 && report[1] == 10000);
    }
    EXPECT_TRUE(sawStall);
}

// A handle deleted while its batch waits ends the batch; a manager deleted
// while a batch waits for its connection check ends it and its thread.
TEST_F(BatchTest, DeletingHandleOrManagerEndsTheBatch)
{
    server.Serve("/a.bin", PatternContent(2000));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10).ForMethod("GET"));
    ReplyJobsDownload* handle = manager->GetFilesAsync({JobFor("/a.bin")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests("GET").size() == 1; }, 20000));
    delete handle;
    EXPECT_TRUE(WaitForLogged("DownloadManager: the batch is released, stop all jobs"));

    server.AddFault("/b.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("HEAD"));
    server.Serve("/b.bin", PatternContent(2000));
    std::unique_ptr<ReplyJobsDownload> waiting(manager->GetFilesAsync({JobFor("/b.bin")}));
    BatchEvents events(waiting.get());
    const auto checkedB = [&] {
        for (const auto& request : server.Requests("HEAD")) {
            if (request.target == "/b.bin") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(checkedB, 20000));
    manager.reset();
    EXPECT_EQ(CountLogged("DownloadManager: the batch is released, stop all jobs"), 2);
    QTest::qWait(100);
    EXPECT_TRUE(events.Outcomes().isEmpty());
}

// Every try of a file whose answers cannot be used is told with the server
// and what it sent, the tries after a resume too (the batch stops every file
// between tries, which gives their ranges up).
TEST_F(BatchTest, EachTryOfAFileThatTheServerCutsShortIsTold)
{
    manager->SetDownloadRetryAttempts(2);
    ZolvaInstaller::Core::Log::ClearUserInterfaceErrors();
    server.Serve("/a.bin", PatternContent(7000, 3));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::DropAfter, 3000).ForMethod("GET"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    // An answer that ended early, or the connection the network layer saw
    // closed: either names the server and what happened.
    const QUrl url(server.Url("/a.bin"));
    const QStringList told = ZolvaInstaller::Core::Log::GetUserInterfaceErrors().filter(
        QString("|Host[%1:%2]|Reason[").arg(url.host()).arg(url.port()));
    EXPECT_EQ(told.size(), 3) << ZolvaInstaller::Core::Log::GetUserInterfaceErrors().join('\n').toStdString();
}

struct RefreshFailure {
    const char* name;
    HttpFault fault;
    // The network layer may send a dropped request again by itself; the
    // range then sees its first bytes twice and fails as too long.
    QList<ResponseCode> codes;
    // How the user reads the failure ("%1": the server's host and port);
    // empty where the failure names no server.
    QString told;
};

void PrintTo(const RefreshFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class FailedRefreshTest : public BatchTest, public ::testing::WithParamInterface<RefreshFailure> {};

// A refresh of an existing file that fails leaves the old file byte for byte
// as it was, and no partial file once the batch is let go.
TEST_P(FailedRefreshTest, OldTargetSurvives)
{
    manager->SetDownloadRetryAttempts(0);
    manager->SetTransferTimeout(300);
    ZolvaInstaller::Core::Log::ClearUserInterfaceErrors();
    const QByteArray old = PatternContent(6000, 9);
    const QString path = target.WriteFile("out/a.bin", old);
    server.Serve("/a.bin", PatternContent(7000, 3));
    server.AddFault("/a.bin", GetParam().fault.ForMethod("GET"));
    {
        std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
        BatchEvents events(handle.get());
        ASSERT_TRUE(events.WaitForFinished());
        ASSERT_EQ(events.jobs.size(), 1);
        EXPECT_TRUE(GetParam().codes.contains(events.jobs[0].second)) << events.events.join(", ").toStdString();
        EXPECT_EQ(events.results, QList<ResponseCode>({events.jobs[0].second}));
        EXPECT_EQ(ReadFile(path), old);
    }
    if (!GetParam().told.isEmpty()) {
        const QUrl url(server.Url("/a.bin"));
        const QString told = GetParam().told.arg(QString("%1:%2").arg(url.host()).arg(url.port()));
        EXPECT_EQ(ZolvaInstaller::Core::Log::GetUserInterfaceErrors().filter(told).size(), 1)
            << ZolvaInstaller::Core::Log::GetUserInterfaceErrors().join('\n').toStdString();
    }
    EXPECT_TRUE(WaitForLogged("DownloadManager: the batch is released, stop all jobs"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(FileDownloader::PartialPath(path)); }, 10000));
    EXPECT_EQ(ReadFile(path), old);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedRefreshTest,
    ::testing::Values(
        RefreshFailure{"ServerError",
                       HttpFault::WithStatus(500),
                       {RC_REQUESTED_CONTENT_ERROR},
                       "[DownloadFailedHttpStatus|Host[%1]|Status[500"},
        // Told as an answer that ended early, or as the connection the
        // network layer saw closed.
        RefreshFailure{"Dropped",
                       HttpFault::Make(HttpFault::Kind::DropAfter, 3000),
                       {RC_CONNECTION_SETUP_ERROR, RC_REQUESTED_CONTENT_ERROR},
                       "|Host[%1]|Reason["},
        // The wait that expired is named, in seconds.
        RefreshFailure{"Stalled",
                       HttpFault::Make(HttpFault::Kind::StallAfter, 3000),
                       {RC_CONNECTION_SETUP_ERROR},
                       "[DownloadFailedNoData|Host[%1]|Seconds[0.3]]"},
        RefreshFailure{"NeverAnswered",
                       HttpFault::Make(HttpFault::Kind::StallBeforeHeaders),
                       {RC_CONNECTION_SETUP_ERROR},
                       "[DownloadFailedNoData|Host[%1]|Seconds[0.3]]"},
        RefreshFailure{"Short", HttpFault::Make(HttpFault::Kind::ShortRange, 100), {RC_REQUESTED_CONTENT_ERROR}, ""}),
    [](const ::testing::TestParamInfo<RefreshFailure>& info) { return info.param.name; });

// A refresh that succeeds replaces the old file.
TEST_F(BatchTest, SuccessfulRefreshReplacesTheTarget)
{
    const QString path = target.WriteFile("out/a.bin", PatternContent(9000, 9));
    const QByteArray content = PatternContent(7000, 3);
    server.Serve("/a.bin", content);
    EXPECT_EQ(manager->GetFiles({JobFor("/a.bin")}).code, RC_OK);
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_FALSE(QFileInfo::exists(FileDownloader::PartialPath(path)));
}

// A second job for the same target with another URL is refused with its
// own result; the first job still arrives, and the batch does not end as a
// full success.
TEST_F(BatchTest, SecondJobForTheSameTargetIsRefused)
{
    const QByteArray first = PatternContent(3000, 1);
    server.Serve("/a.bin", first);
    server.Serve("/b.bin", PatternContent(3000, 2));
    const Job refused{server.Url("/b.bin"), JobFor("/a.bin").path};
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin"), refused}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(),
              QStringList({"job a.bin RC_FILE_SYSTEM_ERROR", "job a.bin RC_OK", "finished RC_FILE_SYSTEM_ERROR"}));
    ASSERT_EQ(events.jobs.size(), 2);
    EXPECT_EQ(events.jobs[0].first.url, refused.url);
    EXPECT_EQ(ReadFile(JobFor("/a.bin").path), first);
    for (const auto& request : server.Requests("GET")) {
        EXPECT_NE(request.target, "/b.bin");
    }
    EXPECT_TRUE(WaitForLogged(QString("DownloadManager: job [%1] is refused").arg(refused.url)));
}

// A connection check that the server never answers ends with the
// connection error instead of hanging the batch.
TEST_F(BatchTest, UnansweredConnectionCheckEndsTheBatch)
{
    manager->SetConnectionCheckTimeout(300);
    server.Serve("/a.bin", PatternContent(100));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("HEAD"));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync({JobFor("/a.bin")}));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Outcomes(), QStringList({"finished RC_CONNECTION_SETUP_ERROR"}));
}

// User names and passwords in URLs never reach a log line, neither in the
// URLs the download code logs nor in the network layer's error texts.
TEST_F(BatchTest, CredentialsInUrlsAreNotLogged)
{
    manager->SetDownloadRetryAttempts(0);
    const QByteArray content = PatternContent(2000);
    server.Serve("/a.bin", content);
    const auto withCredentials = [&](const QString& path) {
        return server.Url(path).replace("://", "://someone:s3cret-word@");
    };
    const Job good{withCredentials("/a.bin"), target.Join("out/a.bin")};
    EXPECT_EQ(manager->GetFiles({good}).code, RC_OK);
    EXPECT_EQ(ReadFile(good.path), content);
    EXPECT_EQ(manager->GetFiles({Job{withCredentials("/missing.bin"), target.Join("out/m.bin")}}).code,
              RC_REQUESTED_CONTENT_ERROR);
    EXPECT_NE(manager->GetFile(Job{withCredentials("/missing.bin"), target.Join("out/s.bin")}, true).code, RC_OK);
    std::unique_ptr<IReplyRequest> post(manager->PostRequest(withCredentials("/missing.bin"), QByteArray("x"), {}));
    QSignalSpy posted(post.get(), &IReplyRequest::finished);
    ASSERT_TRUE(posted.wait(20000));

    const QStringList lines = Logged();
    ASSERT_FALSE(lines.filter("127.0.0.1").isEmpty()) << "the URLs are logged";
    EXPECT_EQ(lines.filter("s3cret-word"), QStringList());
    EXPECT_EQ(lines.filter("someone"), QStringList());
}

} // namespace

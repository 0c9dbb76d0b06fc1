#include "downloadmanager/download_controller.h"
#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/reply_jobs_download.h"
#include "downloadmanager/reply_request_file.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::CodeAt;
using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::SmallTmpfs;
using ZolvaInstaller::Testing::TempTree;

class SingleRequestTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    NetResponse Wait(IReplyRequest* handle)
    {
        std::unique_ptr<IReplyRequest> owned(handle);
        QSignalSpy finished(handle, &IReplyRequest::finished);
        if (!finished.wait(20000)) {
            ADD_FAILURE() << "no result";
            return NetResponse{RC_ERROR, {}};
        }
        return finished.at(0).at(0).value<NetResponse>();
    }

    HttpTestServer server;
    TempTree target;
};

struct FileAnswer {
    const char* name;
    HttpFault fault;
    ResponseCode code;
};

void PrintTo(const FileAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class FileAnswerTest : public SingleRequestTest, public ::testing::WithParamInterface<FileAnswer> {};

// Every HTTP error answer to a single-file GET is a failure that leaves
// nothing behind where there was no file, and an existing file as it was.
TEST_P(FileAnswerTest, AnswerGivesItsCode)
{
    server.Serve("/f.bin", PatternContent(3000));
    server.AddFault("/f.bin", GetParam().fault);
    const QString path = target.Join("sub/f.bin");
    const NetResponse response = manager->GetFile(Job{server.Url("/f.bin"), path}, true);
    EXPECT_EQ(response.code, GetParam().code);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));

    const QByteArray old = PatternContent(5000, 4);
    target.WriteFile("sub/f.bin", old);
    EXPECT_EQ(manager->GetFile(Job{server.Url("/f.bin"), path}, true).code, GetParam().code);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(QDir(target.Join("sub")).entryList(QDir::Files) == QStringList({"f.bin"})) << "no partial file left";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FileAnswerTest,
    ::testing::Values(FileAnswer{"NotFound", HttpFault::WithStatus(404), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"Forbidden", HttpFault::WithStatus(403), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"RangeNotSatisfiable", HttpFault::WithStatus(416), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"TooManyRequests", HttpFault::WithStatus(429), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"ServerError", HttpFault::WithStatus(500), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"Unavailable", HttpFault::WithStatus(503), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"Dropped", HttpFault::Make(HttpFault::Kind::DropAfter, 100),
                                 RC_CONNECTION_SETUP_ERROR},
                      // Neither errors nor the file: nothing of them is written.
                      FileAnswer{"NoContent", HttpFault::WithStatus(204), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"PartialContent", HttpFault::WithStatus(206), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"MultipleChoices", HttpFault::WithStatus(300), RC_REQUESTED_CONTENT_ERROR},
                      FileAnswer{"NotModified", HttpFault::WithStatus(304), RC_REQUESTED_CONTENT_ERROR}),
    [](const ::testing::TestParamInfo<FileAnswer>& info) { return info.param.name; });

TEST_F(SingleRequestTest, GetFileWritesTheAnswerAndAppliesTheReplacement)
{
    const QByteArray content = PatternContent(300000);
    server.Serve("/f.bin", content);
    manager->SetReplaceUrl("http://replaced.invalid:1", server.Url(""));
    const QString path = target.Join("a/b/f.bin");
    EXPECT_EQ(manager->GetFile(Job{"http://replaced.invalid:1/f.bin", path}, false).code, RC_OK);
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(server.Requests("GET").size(), 1);
    EXPECT_TRUE(Logged().contains(QString("<GetFileAsync>: request '%1'.").arg(server.Url("/f.bin"))));
}

// Links at the download's name or at its part file's name are replaced,
// never written through: the files they name stay as they were.
TEST_F(SingleRequestTest, LinksAtTheTargetOrThePartNameLeaveTheirTargetsAlone)
{
    const QByteArray content = PatternContent(20000);
    server.Serve("/f.bin", content);
    const QString outsideTarget = target.WriteFile("outside/target.conf", "keep the target");
    const QString outsidePart = target.WriteFile("outside/part.conf", "keep the part");
    const QString path = target.Join("sub/f.bin");
    target.MakeDir("sub");
    ASSERT_TRUE(QFile::link(outsideTarget, path));
    ASSERT_TRUE(QFile::link(outsidePart, path + ".part"));

    EXPECT_EQ(manager->GetFile(Job{server.Url("/f.bin"), path}, true).code, RC_OK);
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadFile(outsideTarget), "keep the target");
    EXPECT_EQ(ReadFile(outsidePart), "keep the part");
    EXPECT_EQ(QDir(target.Join("sub")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"f.bin"}));
}

// A target that exists without overwrite, or no target at all, fails
// without any traffic and leaves the existing file alone.
TEST_F(SingleRequestTest, UnusableTargetFailsWithoutTraffic)
{
    server.Serve("/f.bin", "new");
    const QString existing = target.WriteFile("f.bin", "old");
    EXPECT_EQ(manager->GetFile(Job{server.Url("/f.bin"), existing}, false).code, RC_FILE_SYSTEM_ERROR);
    EXPECT_EQ(ReadFile(existing), "old");
    EXPECT_EQ(manager->GetFile(Job{server.Url("/f.bin"), ""}, true).code, RC_FILE_SYSTEM_ERROR);
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(ZolvaInstaller::Core::Log::GetUserInterfaceErrors().contains(
        QString("Download failed.\nFailed to save file %1 on disk - file system error occurred. Probably you are "
                "running out of disk space.")
            .arg(QFileInfo(existing).absoluteFilePath())));
}

// After a connection drops in the middle of a file, the network layer may
// send the request again by itself and deliver the file's start twice; the
// download must then fail rather than report a wrong file as complete.
TEST_F(SingleRequestTest, DroppedTransferNeverGivesAWrongFile)
{
    const QByteArray content = PatternContent(300000);
    server.Serve("/f", content);
    for (int round = 0; round < 20; ++round) {
        // A kept-alive connection first, which the next request reuses.
        ASSERT_EQ(manager->GetFile(Job{server.Url("/f"), target.Join("warm")}, true).code, RC_OK);
        server.ClearFaults();
        server.AddFault("/f", HttpFault::Make(HttpFault::Kind::DropAfter, 100).Times(1));
        const QString path = target.Join(QString("f%1").arg(round));
        const NetResponse response = manager->GetFile(Job{server.Url("/f"), path}, true);
        if (response.code == RC_OK) {
            ASSERT_EQ(ReadFile(path), content) << "round " << round;
        }
    }
    for (const auto& request : server.Requests("GET")) {
        EXPECT_EQ(request.Header("accept-encoding"), "identity");
    }
}

TEST_F(SingleRequestTest, FullDiskIsAFileSystemError)
{
    SmallTmpfs disk(64);
    server.Serve("/f.bin", PatternContent(1024 * 1024));
    EXPECT_EQ(manager->GetFile(Job{server.Url("/f.bin"), disk.FullFile("f.bin")}, true).code, RC_FILE_SYSTEM_ERROR);
}

TEST_F(SingleRequestTest, GetAndPostCarryBodyHeadersAndCodes)
{
    server.Serve("/api", "answer");
    const NetResponse got = Wait(manager->GetRequest(server.Url("/api"), {{"X-Test", "yes"}}));
    EXPECT_EQ(got.code, RC_OK);
    EXPECT_EQ(got.body, "answer");
    ASSERT_EQ(server.Requests("GET").size(), 1);
    EXPECT_EQ(server.Requests("GET").first().Header("x-test"), "yes");

    const NetResponse posted = Wait(manager->PostRequest(server.Url("/api"), QString("{\"name\":\"Zolva ü\"}"),
                                                         {{"content-type", "application/json"}, {"charset", "UTF-8"}}));
    EXPECT_EQ(posted.code, RC_OK);
    ASSERT_EQ(server.Requests("POST").size(), 1);
    const auto post = server.Requests("POST").first();
    EXPECT_EQ(post.body, QString("{\"name\":\"Zolva ü\"}").toUtf8());
    EXPECT_EQ(post.Header("content-type"), "application/json");
    EXPECT_EQ(post.Header("charset"), "UTF-8");
    EXPECT_TRUE(WaitForLogged(QString("DownloadManager: Completed post request to '%1'.").arg(server.Url("/api"))));

    server.AddFault("/api", HttpFault::WithStatus(429));
    const NetResponse refused = Wait(manager->GetRequest(server.Url("/api"), {}));
    EXPECT_EQ(refused.code, RC_REQUESTED_CONTENT_ERROR);
    EXPECT_EQ(refused.body, "fault 429") << "the error page is the body";
}

TEST_F(SingleRequestTest, ConnectionCheckAnswers)
{
    server.Serve("/here", "x");
    EXPECT_TRUE(manager->CheckInternetConnection(server.Url("/here"), 5000));
    EXPECT_TRUE(manager->CheckInternetConnection(server.Url("/missing"), 5000)) << "an HTTP error is an answer";
    HttpTestServer stopped;
    const QString url = stopped.Url("/here");
    stopped.StopListening();
    EXPECT_FALSE(manager->CheckInternetConnection(url, 5000));
    SetCheckConnectionURL("");
    EXPECT_FALSE(manager->CheckInternetConnection("", 5000));
    EXPECT_TRUE(Logged().contains("DownloadManager URL to check internet connection invalid"));
}

TEST_F(SingleRequestTest, RetryAttemptsStayWithinTheLimit)
{
    EXPECT_EQ(manager->GetDownloadRetryAttempts(), 2);
    manager->SetDownloadRetryAttempts(10);
    EXPECT_EQ(manager->GetDownloadRetryAttempts(), 10);
    manager->SetDownloadRetryAttempts(11);
    manager->SetDownloadRetryAttempts(-1);
    EXPECT_EQ(manager->GetDownloadRetryAttempts(), 10);
    manager->SetDownloadRetryAttempts(0);
    EXPECT_EQ(manager->GetDownloadRetryAttempts(), 0);
}

// While network access is suppressed nothing reaches the server: a single
// file gets the canned page and a connection error, a batch fails its
// connection check, a POST gets the canned page as its body.
TEST_F(SingleRequestTest, SuppressedManagerSendsNothing)
{
    server.Serve("/f.bin", "real");
    EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
    DownloadManager suppressed;
    const QString path = target.Join("f.bin");
    EXPECT_EQ(suppressed.GetFile(Job{server.Url("/f.bin"), path}, true).code, RC_CONNECTION_SETUP_ERROR);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a failed download leaves no file, the canned page neither";
    EXPECT_EQ(suppressed.GetFiles({Job{server.Url("/f.bin"), target.Join("g.bin")}}).code, RC_CONNECTION_SETUP_ERROR);
    const NetResponse posted = Wait(suppressed.PostRequest(server.Url("/f.bin"), QByteArray("x"), {}));
    EXPECT_EQ(posted.code, RC_CONNECTION_SETUP_ERROR);
    EXPECT_EQ(posted.body, "<html><body><h1>Internet connection is suppressed</h1></body></html>");
    EXPECT_FALSE(suppressed.CheckInternetConnection(server.Url("/f.bin"), 5000));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(SingleRequestTest, GetFilesWaitsForTheBatch)
{
    const QByteArray a = PatternContent(70000, 1);
    const QByteArray b = PatternContent(10, 2);
    server.Serve("/a", a);
    server.Serve("/b", b);
    EXPECT_EQ(
        manager->GetFiles({Job{server.Url("/a"), target.Join("a")}, Job{server.Url("/b"), target.Join("b")}}).code,
        RC_OK);
    EXPECT_EQ(ReadFile(target.Join("a")), a);
    EXPECT_EQ(ReadFile(target.Join("b")), b);
}

} // namespace

namespace {

// Abandoning ends a stalled single-file transfer and a stalled batch at
// once, cancelled, well before their own time-outs; a transfer asked for
// afterwards ends cancelled without reaching the server.
TEST_F(SingleRequestTest, AbandonedTransfersEndCancelledAndLaterOnesNeverStart)
{
    server.Serve("/single.bin", PatternContent(100));
    server.Serve("/batch.bin", PatternContent(100));
    server.AddFault("/single.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders));
    server.AddFault("/batch.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    const auto asked = [this](const char* path) {
        return QTest::qWaitFor(
            [&] {
                for (const auto& request : server.Requests("GET")) {
                    if (request.target == path) {
                        return true;
                    }
                }
                return false;
            },
            20000);
    };

    std::unique_ptr<IReplyRequest> single(
        manager->GetFileAsync(Job{server.Url("/single.bin"), target.Join("single.bin")}, true));
    QSignalSpy singleEnded(single.get(), &IReplyRequest::finished);
    std::unique_ptr<ReplyJobsDownload> batch(
        manager->GetFilesAsync({Job{server.Url("/batch.bin"), target.Join("batch.bin")}}));
    QSignalSpy batchEnded(batch.get(), &ReplyJobsDownload::finished);
    ASSERT_TRUE(asked("/single.bin"));
    ASSERT_TRUE(asked("/batch.bin"));

    manager->AbandonTransfers();
    // Below the 10 s a stalled single file waits by itself.
    ASSERT_TRUE(singleEnded.wait(5000));
    EXPECT_EQ(singleEnded.at(0).at(0).value<NetResponse>().code, RC_CANCELED);
    ASSERT_TRUE(batchEnded.count() > 0 || batchEnded.wait(5000));
    EXPECT_EQ(batchEnded.at(0).at(0).value<NetResponse>().code, RC_CANCELED);
    EXPECT_EQ(QDir(target.Path()).entryList(QDir::Files), QStringList()) << "nothing partial stays";

    server.ClearRequests();
    server.Serve("/later.bin", PatternContent(100));
    EXPECT_EQ(manager->GetFile(Job{server.Url("/later.bin"), target.Join("later.bin")}, true).code, RC_CANCELED);
    EXPECT_EQ(manager->GetFiles({Job{server.Url("/later.bin"), target.Join("later.bin")}}).code, RC_CANCELED);
    EXPECT_TRUE(server.Requests("GET").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target.Join("later.bin")));
}

} // namespace

namespace {

// A run that ends waits for the batches that write into its download cache
// before it cleans it up, and for no other: a batch held by its server that
// writes beside the cache (an update check's, in a folder whose name only
// begins like the cache's) is passed over, one into the cache is waited
// for until it has ended.
TEST_F(SingleRequestTest, WaitingForTheBatchesIntoAFolderPassesOverTheOthers)
{
    server.Serve("/update.json", PatternContent(100));
    server.Serve("/payload.bin", PatternContent(100));
    for (const char* path : {"/update.json", "/payload.bin"}) {
        server.AddFault(path, HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    }
    const auto asked = [this](const char* path) {
        return QTest::qWaitFor(
            [&] {
                const QList<ZolvaInstaller::Testing::HttpRequestRecord> requests = server.Requests("GET");
                return std::any_of(requests.cbegin(), requests.cend(),
                                   [&](const auto& request) { return request.target == path; });
            },
            20000);
    };
    const QString cache = target.Join("cache");
    ASSERT_TRUE(QDir().mkpath(cache + "/package"));
    ASSERT_TRUE(QDir().mkpath(cache + ".updates"));

    std::unique_ptr<ReplyJobsDownload> update(
        manager->GetFilesAsync({Job{server.Url("/update.json"), cache + ".updates/update.json"}}));
    QSignalSpy updateEnded(update.get(), &ReplyJobsDownload::finished);
    ASSERT_TRUE(asked("/update.json"));
    EXPECT_TRUE(manager->WaitForMultiFileDownloadsInto(cache, 20000)) << "the update check is not waited for";

    std::unique_ptr<ReplyJobsDownload> run(
        manager->GetFilesAsync({Job{server.Url("/payload.bin"), cache + "/package/payload.bin"}}));
    ASSERT_TRUE(asked("/payload.bin"));
    // Held by its server, the batch into the cache has not ended.
    EXPECT_FALSE(manager->WaitForMultiFileDownloadsInto(cache, 200));
    // Let go of, it ends, and the wait is over while the update check is
    // still held.
    run.reset();
    EXPECT_TRUE(manager->WaitForMultiFileDownloadsInto(cache, 20000));
    EXPECT_EQ(updateEnded.count(), 0);
}

} // namespace

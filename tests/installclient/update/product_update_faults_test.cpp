// The update check when the network fails it or the user stops it: what
// it reports, in which order, and what it asks of the download manager.
#include "tests/installclient/update/scripted_download_manager.h"
#include "tests/installclient/update/update_check_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::DownloadManager::Job;
using Core::DownloadManager::NetResponse;
using InstallClient::ExecutionStatus;
using Testing::CheckOutcome;
using Testing::HttpFault;
using Testing::TestReference;
using Testing::TestServedManifest;

namespace {

class UpdateCheckFaultTest : public Testing::UpdateCheckTest {
protected:
    // One installed product whose channel offers an update.
    TestServedManifest PublishUpdate(bool channelSignature = true)
    {
        package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
        TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
        TestReference include = ChannelInclude(channel);
        if (!channelSignature) {
            include.signatureFileName.clear();
        }
        InstallProduct("installed", "1.0", {include});
        return channel;
    }

    TestServedManifest package;
};

TEST_F(UpdateCheckFaultTest, UnreachableServerFailsWithAConnectionError)
{
    PublishUpdate();
    server.StopListening();
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Fail);
    EXPECT_TRUE(outcome.result.isEmpty());
    EXPECT_EQ(outcome.events,
              (QStringList{"progress 1", "progress 0", "channel over", "finished Fail", "connection error"}));
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains("<ProductUpdateChecker::ChannelManifestsDownloadFinished> download failed with response "
                              "code '10'."));
}

TEST_F(UpdateCheckFaultTest, FailedJobLeavingNoneToRetryFailsWithAConnectionError)
{
    PublishUpdate(false);
    server.AddFault("/channel.json", HttpFault::WithStatus(404).ForMethod("GET"));
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Fail);
    EXPECT_EQ(outcome.events,
              (QStringList{"progress 1", "progress 0", "channel over", "finished Fail", "connection error"}));
    EXPECT_EQ(LevelSince(mark, "ERROR")
                  .filter(QRegularExpression("^<ProductUpdateChecker::ChannelManifestsDownload> download failed with "
                                             "response code '\\d+'\\.$"))
                  .size(),
              1);
    EXPECT_EQ(Gets("/channel.json"), 1) << "a failed job is not tried again";
}

TEST_F(UpdateCheckFaultTest, SuppressedInternetFailsWithoutAnyRequest)
{
    PublishUpdate();
    Testing::EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Fail);
    EXPECT_EQ(outcome.events, (QStringList{"progress 1", "progress 0", "finished Fail"}));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(Logged().contains("<ProductUpdateChecker::ChannelManifestsDownload> Channel manifest download has "
                                  "been cancelled due to Internet connection is suppressed"));
}

TEST_F(UpdateCheckFaultTest, StopWhileTheServerStallsEndsTheCheckAtOnce)
{
    PublishUpdate();
    server.AddFault("/channel.json", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    QSignalSpy channelOver(checker.get(), &InstallClient::ProductUpdateChecker::ChannelManifestFinished);

    checker->Start(&pool);
    ASSERT_TRUE(Testing::WaitUntil([&] { return Gets("/channel.json") == 1; }, 30000));
    EXPECT_TRUE(checker->GetCheckForUpdateInProgress());

    const qsizetype mark = Mark();
    checker->Start(&pool);
    EXPECT_EQ(events, (QStringList{"progress 1"})) << "a second start emits nothing";
    EXPECT_TRUE(LinesSince(mark).contains(
        "MESSAGE <ProductUpdateChecker::Start> check for product update is already in progress, skip."));

    checker->Stop();
    EXPECT_EQ(events, (QStringList{"progress 1", "progress 0", "finished Cancel"}));
    checker->Stop();
    EXPECT_EQ(events.size(), 3) << "a second stop only logs";

    ASSERT_TRUE(channelOver.wait(30000));
    EXPECT_EQ(events, (QStringList{"progress 1", "progress 0", "finished Cancel", "channel over"}));
    const QStringList logged = LinesSince(mark);
    EXPECT_EQ(logged
                  .filter("<ProductUpdateChecker::Stop> Reqeusted cancellation of check for product update "
                          "process.")
                  .size(),
              2);
    EXPECT_TRUE(
        logged.contains("MESSAGE <ProductUpdateChecker::ChannelManifestsDownloadConnection>: cancellation requested."));
    EXPECT_EQ(Gets("/packages/2.0.json"), 0);
}

TEST_F(UpdateCheckFaultTest, StopWithNothingRunningStillAnswersCancel)
{
    checker->Stop();
    EXPECT_EQ(events, (QStringList{"finished Cancel"}));
}

// The download manager stands in for the network: the test says which jobs
// it reports and how each download ends.
class ScriptedUpdateCheckTest : public UpdateCheckFaultTest {
protected:
    void SetUp() override
    {
        UpdateCheckFaultTest::SetUp();
        NewChecker(&scripted);
    }

    // Writes what the server serves for each job's URL to its path.
    void Deliver(const QList<Job>& jobs)
    {
        for (const Job& job : jobs) {
            const QString path = QUrl(job.url).path();
            const QByteArray content = path == "/channel.json"       ? channel.content
                                       : path == "/channel.json.sig" ? channel.signature
                                       : path.endsWith(".sig")       ? package.signature
                                                                     : package.content;
            Testing::WriteFileAt(job.path, content);
        }
    }

    void Report(int download, const QList<Job>& jobs, Core::DownloadManager::ResponseCode end)
    {
        for (const Job& job : jobs) {
            emit scripted.handles.at(download)->onJobComplete(job, NetResponse{});
        }
        emit scripted.handles.at(download)->finished(NetResponse{end, {}});
    }

    Testing::ScriptedDownloadManager scripted;
    TestServedManifest channel;
};

TEST_F(ScriptedUpdateCheckTest, UnreportedJobsAreStartedAgainAlone)
{
    channel = PublishUpdate();
    QSignalSpy finished(checker.get(), &InstallClient::ProductUpdateChecker::ProductUpdateCheckFinished);
    checker->Start(&pool);
    ASSERT_EQ(scripted.calls.size(), 1);
    const QList<Job> first = scripted.calls.at(0);
    ASSERT_EQ(first.size(), 2);

    Deliver(first);
    Report(0, {first.at(0)}, Core::DownloadManager::RC_NETWORK_ERROR);
    ASSERT_EQ(scripted.calls.size(), 2);
    EXPECT_EQ(scripted.calls.at(1), (QList<Job>{first.at(1)}));
    EXPECT_TRUE(finished.isEmpty());

    Report(1, {first.at(1)}, Core::DownloadManager::RC_OK);
    ASSERT_EQ(scripted.calls.size(), 3) << "the package manifest stage follows";
    Deliver(scripted.calls.at(2));
    Report(2, scripted.calls.at(2), Core::DownloadManager::RC_OK);

    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).value<ExecutionStatus>(), ExecutionStatus::Success);
    EXPECT_EQ(Testing::Titles(finished.first().at(1).value<QMap<InstallClient::Index, DataModel::Display>>()),
              (QMap<QString, QString>{{"zolva.product,v=1.0", "2.0"}}));
    EXPECT_EQ(events, (QStringList{"progress 1", "channel over", "package over", "progress 0", "finished Success"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& handle : scripted.handles) {
        EXPECT_TRUE(handle.isNull()) << "every download handle is deleted once its stage is over";
    }
}

TEST_F(ScriptedUpdateCheckTest, DownloadThatReportsNothingIsNotStartedAgain)
{
    channel = PublishUpdate();
    checker->Start(&pool);
    ASSERT_EQ(scripted.calls.size(), 1);

    Report(0, {}, Core::DownloadManager::RC_NETWORK_ERROR);

    EXPECT_EQ(scripted.calls.size(), 1);
    EXPECT_EQ(events, (QStringList{"progress 1", "progress 0", "channel over", "finished Fail", "connection error"}));
}

TEST_F(ScriptedUpdateCheckTest, CancelledDownloadEndCountsAsFinished)
{
    channel = PublishUpdate();
    checker->Start(&pool);
    ASSERT_EQ(scripted.calls.size(), 1);

    // Nothing arrived: the analysis finds no channel file and reports no update.
    Report(0, {}, Core::DownloadManager::RC_CANCELED);

    EXPECT_EQ(scripted.calls.size(), 1);
    EXPECT_EQ(events, (QStringList{"progress 1", "channel over", "progress 0", "finished Success"}));
}

TEST_F(ScriptedUpdateCheckTest, StopCancelsTheRunningDownloadOnce)
{
    channel = PublishUpdate();
    checker->Start(&pool);
    checker->Stop();
    checker->Stop();
    EXPECT_EQ(scripted.cancelRequests, 1);

    // A new check does not take the stopped download's end for its own.
    checker->Start(&pool);
    ASSERT_EQ(scripted.calls.size(), 2);
    Report(0, {}, Core::DownloadManager::RC_OK);
    EXPECT_EQ(events, (QStringList{"progress 1", "progress 0", "finished Cancel", "progress 1"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(scripted.handles.at(0).isNull()) << "the stopped download's handle goes when it ends";
}

} // namespace

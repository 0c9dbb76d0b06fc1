/*
 * Follows a statistics post from the install fields to a local HTTPS server, and checks when no
 * post is made. The fixture trusts the test certificate, redirects the release and the test
 * service to two servers and hands the tests a download manager; Send returns a handle, which
 * Finished waits for and deletes. Later tests replace the machine's domain name and host look-up
 * by lambdas to decide whether the machine counts as internal.
 */
#include "downloadmanager/download_manager.h"
#include "downloadmanager/i_reply_request.h"
#include "stat/data_source.h"
#include "stat/stat_sender.h"
#include "stat/stat_settings.h"
#include "stat/vex_map_anonymous.h"
#include "stat/vex_poster.h"
#include "tests/support/environment_override.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ZolvaInstaller::Core::Stat;
using ZolvaInstaller::Core::DownloadManager::DownloadManager;
using ZolvaInstaller::Core::DownloadManager::IReplyRequest;
using ZolvaInstaller::Core::DownloadManager::NetResponse;
using ZolvaInstaller::Core::DownloadManager::RC_OK;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::TestTlsCertificate;

using Variable = ZolvaInstaller::Testing::EnvironmentOverride;

// The scheme and host of a URL, as the replacement table sees it.
QString Origin(const QString& url)
{
    // Port, path and query are dropped, so the table swaps only the front of the URL and the rest
    // still reaches the local server.
    const QUrl parsed(url);
    return parsed.scheme() + "://" + parsed.host();
}

// Statistics posted to local HTTPS servers that stand in for the release and
// the test service (through the URL replacement), trusted for the test.
class StatSendingTest : public ZolvaInstaller::Testing::MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        // The default TLS configuration is process-wide, so the old one is kept for TearDown. The
        // new one is set before any request is made, since new connections start from the default.
        previous = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = previous;
        trusting.addCaCertificate(QSslCertificate(TestTlsCertificate::Get().certificatePem, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
        release = std::make_unique<HttpTestServer>(Tls());
        debug = std::make_unique<HttpTestServer>(Tls());
        manager = std::make_unique<DownloadManager>();
        // Both origins lead to local servers, so a post to the wrong service shows up in the other
        // server's list instead of leaving the machine.
        manager->SetReplaceUrl(Origin(StatSettings::Built().releaseUrl), release->Url(""));
        manager->SetReplaceUrl(Origin(StatSettings::Built().debugUrl), debug->Url(""));
        release->Serve("/orchestrator/api/yopadata/RecordYopaData", "{}");
        debug->Serve("/orchestrator/api/yopadata/RecordYopaData", "{}");
    }
    void TearDown() override
    {
        // The manager goes first, while both servers still exist; they are destroyed with the
        // fixture after TearDown.
        manager.reset();
        QSslConfiguration::setDefaultConfiguration(previous);
        MainLogTest::TearDown();
    }

    static HttpTestServer::Tls Tls()
    {
        return {TestTlsCertificate::Get().certificatePem, TestTlsCertificate::Get().keyPem};
    }

    // Waits for the handle's result; false when there is no handle.
    static bool Finished(IReplyRequest* handle, NetResponse& response)
    {
        if (!handle) {
            return false;
        }
        // Takes ownership, so the handle is deleted on the timeout path too. Declared before the
        // spy, it also outlives it.
        std::unique_ptr<IReplyRequest> owned(handle);
        QSignalSpy finished(handle, &IReplyRequest::finished);
        // Waiting runs the event loop, in which the request makes its progress; false means that
        // 20 seconds passed without the signal.
        if (!finished.wait(20000)) {
            return false;
        }
        response = finished.at(0).at(0).value<NetResponse>();
        return true;
    }

    // A probe of a machine outside the maker's network, asking no name server.
    static SourceProbe Outside()
    {
        // The address comes from a range reserved for documentation, so it cannot be mistaken for
        // the internal one.
        return SourceProbe{[] { return QString("example.test"); },
                           [](const QString&) { return QList<QHostAddress>{QHostAddress("192.0.2.7")}; }};
    }

    // As members these overrides are built before SetUp and destroyed after TearDown, so they span
    // the whole test, and settings of the calling shell do not steer the posts.
    Variable noTest{"ZOLVA_STATISTICS_TEST", nullptr};
    Variable noDisable{"ZOLVA_STATISTICS_DISABLE", nullptr};
    Variable noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    Variable noHttpsProxy{"https_proxy", nullptr};
    Variable noHttpProxy{"http_proxy", nullptr};
    QSslConfiguration previous;
    std::unique_ptr<HttpTestServer> release;
    std::unique_ptr<HttpTestServer> debug;
    std::unique_ptr<DownloadManager> manager;
    const QMap<QString, QString> fields = {{"Platform", "Mac"},         {"ProductName", "Zolva \"Studio\" 3.0"},
                                           {"PackageId", "studio,v=3"}, {"InstallStatus", "success"},
                                           {"UIMode", "silent"},        {"OnlineFlag", "online"},
                                           {"InstallMode", "install"}};
};

TEST_F(StatSendingTest, PostReachesTheServiceWithHeadersAndJsonBody)
{
    VexMapAnonymous mapper;
    VexPoster poster;
    NetResponse response;
    ASSERT_TRUE(Finished(StatSender(&mapper, &poster).Send(fields, manager.get()), response));
    EXPECT_EQ(response.code, RC_OK);
    EXPECT_EQ(response.body, "{}");
    ASSERT_EQ(release->Requests("POST").size(), 1);
    EXPECT_TRUE(debug->Requests().isEmpty());
    const auto post = release->Requests("POST").first();
    EXPECT_EQ(post.target, "/orchestrator/api/yopadata/RecordYopaData?deviceId=00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(post.Header("content-type"), "application/json");
    EXPECT_EQ(post.Header("charset"), "UTF-8");
    QJsonParseError error{};
    const QJsonObject event = QJsonDocument::fromJson(post.body, &error).object().value("Event").toObject();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(event.value("EventKey").toString(), StatSettings::Built().eventKey);
    EXPECT_EQ(event.value("ContextData").toArray().size(), 5);
    // The literal stands for quotes with one backslash each, the form they have in the ProductId
    // element. Inside Message they are escaped twice and do not match, so this checks the singly
    // escaped value.
    EXPECT_TRUE(QString::fromUtf8(post.body).contains("Zolva \\\"Studio\\\" 3.0"));

    // Every log line must be free of the event key. The flag makes sure that the request was
    // logged at all, as otherwise the key check would pass without having seen it.
    bool logged = false;
    for (const QString& line : Logged()) {
        EXPECT_FALSE(line.contains(StatSettings::Built().eventKey)) << line.toStdString();
        logged = logged || line.startsWith("Statistics POST request: ");
    }
    EXPECT_TRUE(logged);
}

// Only "1" switches to the test service or switches sending off.
TEST_F(StatSendingTest, EnvironmentPicksTheServiceOrSwitchesSendingOff)
{
    VexMapAnonymous mapper;
    VexPoster poster;
    NetResponse response;
    {
        // The overrides in the inner blocks end with their block, whereas the request counts add
        // up over the whole test.
        Variable test("ZOLVA_STATISTICS_TEST", "1");
        ASSERT_TRUE(Finished(StatSender(&mapper, &poster).Send(fields, manager.get()), response));
        EXPECT_EQ(debug->Requests("POST").size(), 1);
    }
    {
        Variable test("ZOLVA_STATISTICS_TEST", "true");
        ASSERT_TRUE(Finished(StatSender(&mapper, &poster).Send(fields, manager.get()), response));
        EXPECT_EQ(release->Requests("POST").size(), 1);
    }
    {
        Variable disable("ZOLVA_STATISTICS_DISABLE", "true");
        ASSERT_TRUE(Finished(StatSender(&mapper, &poster).Send(fields, manager.get()), response));
        // The second post at the release server: "true" does not switch sending off.
        EXPECT_EQ(release->Requests("POST").size(), 2);
    }
    Variable disable("ZOLVA_STATISTICS_DISABLE", "1");
    EXPECT_EQ(StatSender(&mapper, &poster).Send(fields, manager.get()), nullptr);
    EXPECT_EQ(SendAnonymousStatistics(fields, manager.get(), Outside()), nullptr);
    // Runs the event loop for a while, so that a post sent by mistake would arrive and be counted.
    QTest::qWait(200);
    EXPECT_EQ(release->Requests().size(), 2);
    EXPECT_EQ(debug->Requests().size(), 1);
    EXPECT_TRUE(Logged().contains("Statistics is not sending due to ZOLVA_STATISTICS_DISABLE is set to 1"));
}

TEST_F(StatSendingTest, MissingPartsSendNothing)
{
    VexMapAnonymous mapper;
    VexPoster poster;
    // Each call leaves out one part and must return null and log a line of its own.
    EXPECT_EQ(StatSender(nullptr, &poster).Send(fields, manager.get()), nullptr);
    EXPECT_EQ(StatSender(&mapper, nullptr).Send(fields, manager.get()), nullptr);
    EXPECT_EQ(StatSender(&mapper, &poster).Send(fields, nullptr), nullptr);
    EXPECT_TRUE(Logged().contains("Mapper is not set"));
    EXPECT_TRUE(Logged().contains("Poster is not set"));
    EXPECT_TRUE(Logged().contains("Post::downloadManager is NULL"));
    EXPECT_TRUE(release->Requests().isEmpty());
}

TEST_F(StatSendingTest, OutsideMachineSendsInsideMachineDoesNot)
{
    NetResponse response;
    ASSERT_TRUE(Finished(SendAnonymousStatistics(fields, manager.get(), Outside()), response));
    EXPECT_EQ(response.code, RC_OK);
    EXPECT_EQ(release->Requests("POST").size(), 1);

    // The empty domain name decides nothing here, so the resolved address alone marks the machine
    // as internal.
    const SourceProbe inside{[] { return QString(); },
                             [](const QString&) { return QList<QHostAddress>{QHostAddress("127.0.0.2")}; }};
    EXPECT_EQ(SendAnonymousStatistics(fields, manager.get(), inside), nullptr);
    QTest::qWait(200);
    EXPECT_EQ(release->Requests("POST").size(), 1);
}

// One machine as the probe sees it. lookUps is the expected number of host look-ups: 0 when the
// domain name decides alone, 1 when the probe host has to be resolved.
struct ProbeCase {
    const char* name;
    QString domain;
    QList<QHostAddress> addresses;
    DataSource expected;
    int lookUps;
};

TEST(DataSourceTest, DomainNameThenProbeHostDecide)
{
    // The domain comparison ignores case but needs the dots around the word, so the last case
    // falls through to the look-up. Among several addresses one match is enough, as the second
    // case shows, while the IPv6-mapped form of the same address does not count.
    const ProbeCase cases[] = {
        {"maker's domain in capitals", "build.ZOLVA.lan", {}, DataSource::Internal, 0},
        {"probe resolves to the internal address",
         "example.test",
         {QHostAddress("10.0.0.1"), QHostAddress("127.0.0.2")},
         DataSource::Internal,
         1},
        {"only as an IPv6-mapped address", "", {QHostAddress("::ffff:127.0.0.2")}, DataSource::External, 1},
        {"look-up finds nothing", "", {}, DataSource::External, 1},
        {"domain word without its dots", "zolvanet.test", {QHostAddress("192.0.2.1")}, DataSource::External, 1},
    };
    Variable noSuppression("ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr);
    for (const ProbeCase& c : cases) {
        int lookUps = 0;
        QString asked;
        const SourceProbe probe{[&] { return c.domain; },
                                [&](const QString& host) {
                                    ++lookUps;
                                    asked = host;
                                    return c.addresses;
                                }};
        EXPECT_EQ(GetDataSource(probe), c.expected) << c.name;
        // Checked before ExternalSource is called below, because that call gets the same counting
        // probe and may raise the number.
        EXPECT_EQ(lookUps, c.lookUps) << c.name;
        if (c.lookUps > 0) {
            EXPECT_EQ(asked, StatSettings::Built().serviceSourceDetection) << c.name;
        }
        EXPECT_EQ(ExternalSource(probe), c.expected == DataSource::External) << c.name;
    }
}

TEST(DataSourceTest, SuppressedNetworkCountsAsNotExternalWithoutLookUp)
{
    Variable suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
    int lookUps = 0;
    // An empty domain and an empty address list count as External in the table above, so the false
    // result here comes from the variable alone.
    const SourceProbe probe{[] { return QString(); },
                            [&](const QString&) {
                                ++lookUps;
                                return QList<QHostAddress>();
                            }};
    EXPECT_FALSE(ExternalSource(probe));
    EXPECT_EQ(lookUps, 0);
    EXPECT_EQ(GetPlatform(), StatSettings::Built().platform);
}

} // namespace

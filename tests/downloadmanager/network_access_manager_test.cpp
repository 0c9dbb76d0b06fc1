#include "downloadmanager/network_access_manager.h"
#include "downloadmanager/suppressed_internet_network_reply.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::HttpTestServer;

const QByteArray cannedBody = "<html><body><h1>Internet connection is suppressed</h1></body></html>";

struct RequestKind {
    const char* name;
    std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)> send;
};

void PrintTo(const RequestKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class SuppressedRequestTest : public ::testing::TestWithParam<RequestKind> {};

// Every kind of request gets the canned failure, in the right order of
// signals, and nothing reaches the server.
TEST_P(SuppressedRequestTest, AnswersWithTheCannedFailureAndSendsNothing)
{
    HttpTestServer server;
    server.Serve("/file", "real content");
    EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "TRUE");
    NetworkAccessManager manager;
    ASSERT_TRUE(manager.IsSuppressed());

    std::unique_ptr<QNetworkReply> reply(GetParam().send(manager, QNetworkRequest(QUrl(server.Url("/file")))));
    ASSERT_NE(reply, nullptr);
    QStringList order;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { order << "readyRead"; });
    QObject::connect(reply.get(), &QNetworkReply::finished, [&] { order << "finished"; });
    QSignalSpy errors(reply.get(), &QNetworkReply::errorOccurred);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    EXPECT_TRUE(order.isEmpty()) << "no signal during the call that made the request";

    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(order, QStringList({"readyRead", "finished"}));
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(reply->error(), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(reply->errorString(), "Internet connection is suppressed");
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), "Suppressed");
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "text/html");
    EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), cannedBody.size());
    EXPECT_TRUE(reply->url().isEmpty());
    EXPECT_EQ(reply->readAll(), cannedBody);
    EXPECT_EQ(reply->bytesAvailable(), 0);
    char byte = 0;
    EXPECT_EQ(reply->read(&byte, 1), -1) << "end of data after everything was read";

    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(server.ConnectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SuppressedRequestTest,
    ::testing::Values(RequestKind{"Get", [](QNetworkAccessManager& m, const QNetworkRequest& r) { return m.get(r); }},
                      RequestKind{"Head", [](QNetworkAccessManager& m, const QNetworkRequest& r) { return m.head(r); }},
                      RequestKind{"Post", [](QNetworkAccessManager& m,
                                             const QNetworkRequest& r) { return m.post(r, "body"); }}),
    [](const ::testing::TestParamInfo<RequestKind>& info) { return info.param.name; });

TEST(SuppressedInternetNetworkReplyTest, AbortChangesNothingAndFinishedStillArrives)
{
    SuppressedInternetNetworkReply reply(403, "Suppressed", "text/html", QNetworkReply::ConnectionRefusedError,
                                         "Internet connection is suppressed");
    reply.Post("abc");
    QSignalSpy finished(&reply, &QNetworkReply::finished);
    reply.abort();
    EXPECT_FALSE(reply.isFinished());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(reply.isFinished());
    EXPECT_EQ(reply.readAll(), "abc");
}

TEST(SuppressedInternetNetworkReplyTest, ReadsInPiecesUpToTheEnd)
{
    SuppressedInternetNetworkReply reply(403, "Suppressed", "text/html", QNetworkReply::ConnectionRefusedError, "x");
    reply.Post("abcdef");
    char buffer[4] = {};
    EXPECT_EQ(reply.bytesAvailable(), 6);
    EXPECT_EQ(reply.read(buffer, 0), 0);
    EXPECT_EQ(reply.read(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
    EXPECT_EQ(reply.bytesAvailable(), 2);
    EXPECT_EQ(reply.read(buffer, 4), 2);
    EXPECT_EQ(reply.read(buffer, 4), -1);
    EXPECT_EQ(reply.write("zz", 2), -1) << "the reply is open for reading only";
}

// The switch is read when the object is made: one made before it is set
// keeps sending, one made while it is set stays silent after it is cleared.
TEST(NetworkAccessManagerTest, ReadsTheSwitchOnceWhenMade)
{
    HttpTestServer server;
    server.Serve("/file", "real content");
    std::unique_ptr<NetworkAccessManager> before;
    std::unique_ptr<NetworkAccessManager> during;
    {
        EnvironmentOverride clear("ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr);
        before = std::make_unique<NetworkAccessManager>();
    }
    {
        EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
        during = std::make_unique<NetworkAccessManager>();
    }
    EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");

    std::unique_ptr<QNetworkReply> real(before->get(QNetworkRequest(QUrl(server.Url("/file")))));
    QSignalSpy realFinished(real.get(), &QNetworkReply::finished);
    ASSERT_TRUE(realFinished.wait(10000));
    EXPECT_EQ(real->error(), QNetworkReply::NoError);
    EXPECT_EQ(real->readAll(), "real content");
    EXPECT_EQ(server.Requests("GET").size(), 1);

    qunsetenv("ZOLVA_SUPPRESS_INTERNET_CONNECTION");
    std::unique_ptr<QNetworkReply> canned(during->get(QNetworkRequest(QUrl(server.Url("/file")))));
    QSignalSpy cannedFinished(canned.get(), &QNetworkReply::finished);
    ASSERT_TRUE(cannedFinished.wait(5000));
    EXPECT_EQ(canned->readAll(), cannedBody);
    EXPECT_EQ(server.Requests("GET").size(), 1);
}

TEST(NetworkAccessManagerTest, ValuesOtherThanOneOrTrueDoNotSuppress)
{
    for (const char* value : {"0", "yes", " 1", ""}) {
        EnvironmentOverride set("ZOLVA_SUPPRESS_INTERNET_CONNECTION", value);
        EXPECT_FALSE(NetworkAccessManager().IsSuppressed()) << value;
    }
}

} // namespace

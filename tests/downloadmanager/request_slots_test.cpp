#include "downloadmanager/request_slots.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;

// An access manager that goes straight to the test server whatever proxy
// the environment names.
std::unique_ptr<QNetworkAccessManager> DirectManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

// What the requests of a test got: their bodies in the order they were
// started, and how many have ended.
struct Answers {
    std::vector<int> started;
    QList<QByteArray> bodies;
    int ended = 0;

    // A starter for request `index` of `url`: it records its start and body.
    RequestStarter Starter(int index, const QString& url)
    {
        return [this, index, url](QNetworkAccessManager& manager) -> QNetworkReply* {
            started.push_back(index);
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
            QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
                bodies.append(reply->readAll());
                ++ended;
                reply->deleteLater();
            });
            return reply;
        };
    }
};

// No manager runs more than its share at once: the rest wait and start in
// the order they came, each as a slot frees. A reply that goes before its
// answer frees its slot, and a starter that no longer wants to send takes
// none.
TEST(RequestSlotsTest, EachManagerRunsItsShareAndTheRestWaitTheirTurn)
{
    HttpTestServer server;
    server.Serve("/held.bin", PatternContent(2000));
    server.AddFault("/held.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders));
    const auto first = DirectManager();
    const auto second = DirectManager();
    RequestSlots gate({first.get(), second.get()}, 2);
    Answers answers;
    const QString url = server.Url("/held.bin");
    for (int i = 0; i < 4; ++i) {
        gate.Send(answers.Starter(i, url));
    }
    bool declinedRan = false;
    gate.Send([&declinedRan](QNetworkAccessManager&) -> QNetworkReply* {
        declinedRan = true;
        return nullptr;
    });
    for (int i = 4; i < 7; ++i) {
        gate.Send(answers.Starter(i, url));
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return server.StalledCount() == 4; }, 20000));
    EXPECT_EQ(answers.started, std::vector<int>({0, 1, 2, 3}));
    EXPECT_EQ(gate.Running(), 4);
    EXPECT_EQ(gate.RunningThrough(first.get()), 2);
    EXPECT_EQ(gate.RunningThrough(second.get()), 2);
    EXPECT_EQ(gate.Waiting(), 4);

    // The first reply goes unanswered: its slot passes the declining starter
    // by and starts the next request.
    QNetworkReply* gone = first->findChildren<QNetworkReply*>().value(0);
    ASSERT_NE(gone, nullptr);
    delete gone;
    EXPECT_TRUE(declinedRan);
    EXPECT_EQ(answers.started, std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(gate.Running(), 4);
    EXPECT_EQ(gate.Waiting(), 2);

    server.ClearFaults();
    server.ReleaseStalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.ended == 6; }, 20000)) << answers.ended;
    EXPECT_EQ(answers.started, std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gate.Running(), 0);
    EXPECT_EQ(gate.Waiting(), 0);
    for (const QByteArray& body : answers.bodies) {
        EXPECT_EQ(body, PatternContent(2000));
    }
    EXPECT_LE(server.PeakOpenConnections(), 4);
}

// Through a proxy a manager keeps its connections per target host, all of
// them to the proxy: a manager busy with one host takes a request for
// another only once its requests have ended (closing what it kept), and the
// later requests for its host pass the waiting one meanwhile. Without a
// proxy hosts are told apart by their own servers and nothing waits.
TEST(RequestSlotsTest, ThroughAProxyAManagerTakesAnotherHostOnlyOnceItsRequestsEnded)
{
    for (const bool proxied : {true, false}) {
        SCOPED_TRACE(proxied ? "through a proxy" : "without one");
        HttpTestServer server;
        server.Serve("/held.bin", PatternContent(2000));
        server.AddFault("/held.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders));
        const auto manager = DirectManager();
        if (proxied) {
            // The test server stands for the proxy.
            manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", server.Port()));
        }
        RequestSlots gate({manager.get()}, 2);
        Answers answers;
        const QString first = proxied ? "http://first.test:8080/held.bin" : server.Url("/held.bin");
        const QString second = proxied ? "http://second.test:8080/held.bin" : server.Url("/held.bin?other");
        gate.Send(QUrl(first), answers.Starter(0, first));
        gate.Send(QUrl(second), answers.Starter(1, second));
        gate.Send(QUrl(first), answers.Starter(2, first));

        ASSERT_TRUE(QTest::qWaitFor([&] { return server.StalledCount() == 2; }, 20000));
        EXPECT_EQ(answers.started, proxied ? std::vector<int>({0, 2}) : std::vector<int>({0, 1}));
        EXPECT_EQ(gate.Waiting(), 1);

        server.ClearFaults();
        server.ReleaseStalls();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.ended == 3; }, 20000)) << answers.ended;
        EXPECT_EQ(answers.started, proxied ? std::vector<int>({0, 2, 1}) : std::vector<int>({0, 1, 2}));
        EXPECT_EQ(gate.RouteChanges(), proxied ? 1 : 0);
        EXPECT_EQ(answers.bodies, QList<QByteArray>(3, PatternContent(2000)));
        EXPECT_LE(server.PeakOpenConnections(), 2);
    }
}

// The network layer opens a connection only for a request that finds none of
// its connections to the server idle, and keeps the ones it opened: a manager
// that never runs more than N requests at once holds at most N connections to
// the server through a long run of requests, while the same requests all at
// once open as many as the network layer allows a host.
TEST(RequestSlotsTest, AManagerHoldsNoMoreConnectionsThanItRunsRequests)
{
    constexpr int requests = 300;
    for (const int perManager : {1, 3}) {
        HttpTestServer server;
        for (int i = 0; i < requests; ++i) {
            server.Serve("/f" + QByteArray::number(i), PatternContent(1000 + i, quint32(i + 1)));
        }
        const auto manager = DirectManager();
        RequestSlots gate({manager.get()}, perManager);
        Answers answers;
        for (int i = 0; i < requests; ++i) {
            gate.Send(answers.Starter(i, server.Url("/f" + QString::number(i))));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.ended == requests; }, 60000)) << answers.ended;
        EXPECT_EQ(server.Requests("GET").size(), requests);
        EXPECT_LE(server.PeakOpenConnections(), perManager) << perManager << " at once";

        server.ClearRequests();
        const auto unbounded = DirectManager();
        Answers all;
        for (int i = 0; i < requests; ++i) {
            all.Starter(i, server.Url("/f" + QString::number(i)))(*unbounded);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return all.ended == requests; }, 60000)) << all.ended;
        EXPECT_GT(server.PeakOpenConnections(), perManager) << "without the slots";
    }
}

} // namespace

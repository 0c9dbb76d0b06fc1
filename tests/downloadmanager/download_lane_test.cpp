#include "downloadmanager/download_lane.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;

// Work posted to a lane runs in the lane's thread in the order it was
// posted, and Run returns only once what was posted before it and its own
// work are done: a stop the batch runs after its starts finds every start
// made.
TEST(DownloadLaneTest, PostedWorkRunsInOrderInTheLanesThreadAndRunWaitsForIt)
{
    DownloadLane lane(1, 1);
    std::vector<int> order;
    std::vector<QThread*> threads;
    for (int i = 0; i < 500; ++i) {
        lane.Post([&order, &threads, i] {
            order.push_back(i);
            threads.push_back(QThread::currentThread());
        });
    }
    lane.Run([&order] { order.push_back(-1); });

    ASSERT_EQ(order.size(), 501u);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(order[size_t(i)], i);
    }
    EXPECT_EQ(order.back(), -1);
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads.front(), QThread::currentThread());
    EXPECT_EQ(std::count(threads.cbegin(), threads.cend(), threads.front()), qsizetype(threads.size()));
}

// The lane's managers live in its thread and share its requests, each
// running at most its share while the rest wait; the requests are answered
// in the lane while the test's thread only waits.
TEST(DownloadLaneTest, ManagersShareTheRequestsAndAnswerInTheLanesThread)
{
    HttpTestServer server;
    server.Serve("/a.bin", PatternContent(3000));
    server.AddFault("/a.bin", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders));
    DownloadLane lane(2, 2);
    const RequestSender send = lane.Sender();
    std::vector<QNetworkAccessManager*> given;
    bool inLane = true;
    QList<QByteArray> bodies;
    QSemaphore answered;
    lane.Post([&] {
        for (int i = 0; i < 5; ++i) {
            send(QUrl(server.Url("/a.bin")), [&](QNetworkAccessManager& manager) -> QNetworkReply* {
                given.push_back(&manager);
                inLane = inLane && manager.thread() == QThread::currentThread();
                QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.Url("/a.bin"))));
                QObject::connect(reply, &QNetworkReply::finished, reply, [&bodies, &answered, reply] {
                    bodies.append(reply->readAll());
                    reply->deleteLater();
                    answered.release();
                });
                return reply;
            });
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.StalledCount() == 4; }, 20000));
    std::vector<int> runningThrough;
    qsizetype waiting = 0;
    lane.Run([&] {
        waiting = lane.Slots().Waiting();
        for (const QNetworkAccessManager* manager : given) {
            runningThrough.push_back(lane.Slots().RunningThrough(manager));
        }
    });
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(runningThrough, std::vector<int>(4, 2));

    server.ClearFaults();
    server.ReleaseStalls();
    ASSERT_TRUE(answered.tryAcquire(5, 20000));
    lane.Run([] {});
    EXPECT_EQ(bodies, QList<QByteArray>(5, PatternContent(3000)));
    ASSERT_EQ(given.size(), 5u);
    EXPECT_NE(given[0], given[1]);
    EXPECT_EQ(given[0], given[2]);
    EXPECT_EQ(given[1], given[3]);
    EXPECT_TRUE(inLane);
}

} // namespace

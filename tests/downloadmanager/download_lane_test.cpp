#include "downloadmanager/download_lane.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;

// Work posted to a lane runs in the lane's thread in the order it was
// posted, and Run returns only once what was posted before it and its own
// work are done: a stop the batch runs after its starts finds every start
// made.
TEST(DownloadLaneTest, PostedWorkRunsInOrderInTheLanesThreadAndRunWaitsForIt)
{
    DownloadLane lane(1);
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

// The lane's managers live in its thread and take turns; a request through
// one of them is answered in the lane while the test's thread only waits.
TEST(DownloadLaneTest, ManagersTakeTurnsAndAnswerInTheLanesThread)
{
    HttpTestServer server;
    server.Serve("/a.bin", PatternContent(3000));
    DownloadLane lane(2);
    const ManagerProvider managers = lane.Managers();
    std::vector<QNetworkAccessManager*> given;
    bool inLane = true;
    lane.Run([&] {
        for (int i = 0; i < 4; ++i) {
            given.push_back(&managers());
            inLane = inLane && given.back()->thread() == QThread::currentThread();
        }
    });
    ASSERT_EQ(given.size(), 4u);
    EXPECT_NE(given[0], given[1]);
    EXPECT_EQ(given[0], given[2]);
    EXPECT_EQ(given[1], given[3]);
    EXPECT_TRUE(inLane);

    QByteArray body;
    QSemaphore answered;
    lane.Post([&] {
        QNetworkReply* reply = managers().get(QNetworkRequest(QUrl(server.Url("/a.bin"))));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&body, &answered, reply] {
            body = reply->readAll();
            reply->deleteLater();
            answered.release();
        });
    });
    ASSERT_TRUE(answered.tryAcquire(1, 20000));
    EXPECT_EQ(body, PatternContent(3000));
}

} // namespace

// A batch whose files come from several hosts through one proxy: the proxy
// gets no more connections from it than one server does, although the
// network layer keeps its connections through a proxy per target host.
#include "downloadmanager/proxy_settings.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"
#include "tests/support/tinyproxy_process.h"

#include <QNetworkProxy>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::BatchEvents;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;
using ZolvaInstaller::Testing::TinyproxyProcess;

class ProxiedBatchTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    void SetUp() override
    {
        DownloadManagerTest::SetUp();
        // The test server stands for the proxy: every request goes to it.
        ProxySettings::Instance().UseProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.Port()));
    }
    void TearDown() override
    {
        ProxySettings::Instance().UseSystem();
        DownloadManagerTest::TearDown();
    }

    // `count` files spread over `hosts` hosts, in turn; every host's files
    // are the proxy's.
    QList<Job> ServeFiles(int count, int hosts)
    {
        QList<Job> jobs;
        for (int i = 0; i < count; ++i) {
            const QByteArray path = "/f" + QByteArray::number(i) + ".bin";
            proxy.Serve(path, PatternContent(512 + (i * 37) % 3000, quint32(i + 1)));
            jobs.append(Job{QString("http://host%1.test:8080%2").arg(i % hosts).arg(QString::fromLatin1(path)),
                            target.Join(QString("hosts%1").arg(hosts) + QString::fromLatin1(path))});
        }
        return jobs;
    }

    HttpTestServer proxy;
    TempTree target;
};

// One host is the case the bound was made for; with twelve, each access
// manager would keep connections to the proxy for every host it served.
TEST_F(ProxiedBatchTest, HoldsAtMostEighteenConnectionsToTheProxyWhateverTheHosts)
{
    for (const int hosts : {1, 12}) {
        SCOPED_TRACE(hosts);
        proxy.ClearRequests();
        const QList<Job> jobs = ServeFiles(600, hosts);
        std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
        BatchEvents events(handle.get());
        ASSERT_TRUE(events.WaitForFinished(1, 100000));

        EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
        EXPECT_EQ(events.jobs.size(), jobs.size());
        for (int i = 0; i < jobs.size(); ++i) {
            ASSERT_EQ(ReadFile(jobs[i].path), PatternContent(512 + (i * 37) % 3000, quint32(i + 1))) << i;
        }
        EXPECT_TRUE(proxy.Requests("GET").first().target.startsWith("http://host")) << "went through the proxy";
        EXPECT_LE(proxy.PeakOpenConnections(), 18);
    }
}

// Through a real proxy to servers of their own, whose managers close their
// connections as they switch servers: every file arrives whole, at the first
// try. (This proxy answers in HTTP/1.0, so each connection to it ends with
// its answer and none is kept idle: the count above needs a proxy that keeps
// them, as the test server does.)
TEST_F(ProxiedBatchTest, ThroughARealProxyFilesOfManyServersArriveWhole)
{
    TinyproxyProcess real;
    ProxySettings::Instance().UseProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", real.Port()));
    std::vector<std::unique_ptr<HttpTestServer>> servers;
    for (int i = 0; i < 8; ++i) {
        servers.push_back(std::make_unique<HttpTestServer>());
    }
    QList<Job> jobs;
    for (int i = 0; i < 400; ++i) {
        const QByteArray path = "/f" + QByteArray::number(i) + ".bin";
        HttpTestServer& server = *servers[size_t(i) % servers.size()];
        server.Serve(path, PatternContent(512 + (i * 37) % 3000, quint32(i + 1)));
        jobs.append(Job{server.Url(QString::fromLatin1(path)), target.Join("real" + QString::fromLatin1(path))});
    }
    manager->SetDownloadRetryAttempts(0);
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished(1, 100000));

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    for (int i = 0; i < jobs.size(); ++i) {
        ASSERT_EQ(ReadFile(jobs[i].path), PatternContent(512 + (i * 37) % 3000, quint32(i + 1))) << i;
    }
    EXPECT_GT(real.RequestCount("GET " + jobs.first().url.toUtf8()), 0) << "went through the proxy";
}

}  // namespace

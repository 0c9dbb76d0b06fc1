// A batch whose files come from several hosts through one proxy: the proxy
// gets no more connections from it than one server does, although the
// network layer keeps its connections through a proxy per target host.
#include "downloadmanager/proxy_settings.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QNetworkProxy>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::BatchEvents;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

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

}  // namespace

// Files of one batch cut off in the same try: by the time the retry is
// announced, every reason of that try has been told, so whoever prints the
// reasons before the retry line prints them all there, and none of them
// turns up with a later retry.
#include "core/log/log.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Core::Log;
using ZolvaInstaller::Testing::BatchEvents;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

class BatchRetryReasonsTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    void SetUp() override
    {
        DownloadManagerTest::SetUp();
        manager->SetRetryDelay(200);
        // A file the batch stopped before its request reached the server is
        // cut off in a later try instead: each failed try uses up at least
        // one of the three faults, so four tries always end well.
        manager->SetDownloadRetryAttempts(3);
    }

    HttpTestServer server;
    TempTree target;
};

TEST_F(BatchRetryReasonsTest, EveryReasonOfATryIsToldBeforeItsRetry)
{
    const QStringList names{"a.bin", "b.bin", "c.bin"};
    for (int round = 0; round < 10; ++round) {
        server.ClearFaults();
        QList<Job> jobs;
        for (const QString& name : names) {
            const QByteArray path = "/" + name.toLatin1();
            server.Serve(path, PatternContent(200000, quint32(round + 1)));
            // Each file cut off once (in the first try, unless the batch
            // stopped it before it was asked for), the next one complete.
            server.AddFault(path, HttpFault::Make(HttpFault::Kind::DropAfter, 1000).ForMethod("GET").Times(1));
            jobs << Job{server.Url(QString::fromLatin1(path)), target.Join(QString("%1/%2").arg(round).arg(name))};
        }
        const qsizetype before = Log::GetUserInterfaceErrors().size();
        std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
        BatchEvents events(handle.get());
        QList<QStringList> toldAtRetry;
        QObject::connect(handle.get(), &ReplyJobsDownload::onRetryScheduled, handle.get(),
                         [&] { toldAtRetry << Log::GetUserInterfaceErrors().mid(before); });
        ASSERT_TRUE(events.WaitForFinished()) << "round " << round;
        ASSERT_EQ(events.results, QList<ResponseCode>{RC_OK})
            << "round " << round << ": " << Log::GetUserInterfaceErrors().mid(before).join('\n').toStdString();
        for (const Job& job : jobs) {
            EXPECT_EQ(ReadFile(job.path).size(), 200000) << "round " << round;
        }
        ASSERT_FALSE(toldAtRetry.isEmpty()) << "round " << round;
        // What was told after the retry was announced (the later tries all
        // went well): nothing.
        EXPECT_EQ(Log::GetUserInterfaceErrors().mid(before), toldAtRetry.last())
            << "round " << round << ": told late: "
            << Log::GetUserInterfaceErrors().mid(before + toldAtRetry.last().size()).join('\n').toStdString();
    }
}

} // namespace

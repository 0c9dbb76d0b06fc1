#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::BatchEvents;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

class LargeBatchTest : public ZolvaInstaller::Testing::DownloadManagerTest {
protected:
    // Serves `count` small files of different sizes and contents and returns
    // their jobs.
    QList<Job> ServeFiles(int count)
    {
        QList<Job> jobs;
        for (int i = 0; i < count; ++i) {
            const QByteArray path = "/f" + QByteArray::number(i) + ".bin";
            server.Serve(path, PatternContent(512 + (i * 37) % 3000, quint32(i + 1)));
            jobs.append(Job{server.Url(QString::fromLatin1(path)), target.Join("out" + QString::fromLatin1(path))});
        }
        return jobs;
    }

    // Every job was reported exactly once, with `code`; lists those that
    // were not.
    static QStringList JobsNotReportedOnce(const BatchEvents& events, const QList<Job>& jobs, ResponseCode code)
    {
        QHash<QString, QList<ResponseCode>> seen;
        for (const auto& [job, result] : events.jobs) {
            seen[job.path].append(result);
        }
        QStringList wrong;
        for (const Job& job : jobs) {
            const QList<ResponseCode> results = seen.take(job.path);
            if (results != QList<ResponseCode>({code})) {
                wrong << QString("%1: %2 results").arg(job.path.section('/', -1)).arg(results.size());
            }
        }
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            wrong << "not in the batch: " + it.key();
        }
        return wrong;
    }

    HttpTestServer server;
    TempTree target;
};

// A large batch reports every job exactly once, ends once after the last of
// them, and every file holds the served bytes.
TEST_F(LargeBatchTest, EveryJobIsReportedOnceAndEveryFileMatches)
{
    const QList<Job> jobs = ServeFiles(2000);
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished(1, 100000));

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    EXPECT_EQ(events.Outcomes().last(), "finished RC_OK") << "the end comes after every job";
    const QStringList wrong = JobsNotReportedOnce(events, jobs, RC_OK);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " jobs, first: " << wrong.mid(0, 5).join("; ").toStdString();
    for (int i = 0; i < jobs.size(); ++i) {
        const QByteArray path = "/f" + QByteArray::number(i) + ".bin";
        ASSERT_EQ(ReadFile(jobs[i].path), PatternContent(512 + (i * 37) % 3000, quint32(i + 1))) << path.data();
    }
}

// A large batch holds no more connections to its server at once than a batch
// on one thread did (three managers of six connections), however many
// threads and managers its files are spread over; mirrors and proxies that
// limit the connections of a client refuse the ones beyond.
TEST_F(LargeBatchTest, HoldsAtMostEighteenConnectionsToItsServer)
{
    const QList<Job> jobs = ServeFiles(1000);
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished(1, 100000));

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    EXPECT_EQ(JobsNotReportedOnce(events, jobs, RC_OK), QStringList());
    EXPECT_LE(server.PeakOpenConnections(), 18);
}

// Without retries, a failing file ends the batch: the failing job and every
// other unfinished job are reported once each, none twice.
TEST_F(LargeBatchTest, WithoutRetriesEveryUnfinishedJobIsReportedOnce)
{
    manager->SetDownloadRetryAttempts(0);
    const QList<Job> jobs = ServeFiles(20);
    for (int i = 0; i < 20; ++i) {
        server.AddFault("/f" + QByteArray::number(i) + ".bin",
                        i == 7 ? HttpFault::WithStatus(500) : HttpFault::Make(HttpFault::Kind::StallAfter, 10));
    }
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.jobs.size() >= jobs.size(); }, 20000));
    QTest::qWait(200);

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_REQUESTED_CONTENT_ERROR}));
    EXPECT_EQ(JobsNotReportedOnce(events, jobs, RC_REQUESTED_CONTENT_ERROR), QStringList());
}

// A batch that fails once and is retried still reports every job exactly
// once: files finished before the stop are not reported again, the others
// only after the retry.
TEST_F(LargeBatchTest, RetriedBatchReportsEveryJobOnce)
{
    manager->SetRetryDelay(100);
    const QList<Job> jobs = ServeFiles(300);
    server.AddFault("/f150.bin", HttpFault::WithStatus(500).ForMethod("GET").Times(1));
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    ASSERT_TRUE(events.WaitForFinished(1, 60000));

    EXPECT_EQ(events.results, QList<ResponseCode>({RC_OK}));
    EXPECT_EQ(JobsNotReportedOnce(events, jobs, RC_OK), QStringList());
    EXPECT_TRUE(WaitForLogged("DownloadManager: Download retry required. remaining attempts: 2"));
    for (int i = 0; i < jobs.size(); i += 37) {
        EXPECT_EQ(ReadFile(jobs[i].path), PatternContent(512 + (i * 37) % 3000, quint32(i + 1))) << i;
    }
}

// A cancel followed at once by a resume: the results of the cancel that come
// in after the resume belong to the stopped run and are passed over, the
// files that were running and those still waiting run again, and the batch
// ends once with every file.
TEST_F(LargeBatchTest, AResumeRightAfterACancelFetchesEveryFile)
{
    const QList<Job> jobs = ServeFiles(300);
    // Ten of the first files hold their first answer back, so that the
    // cancel finds them running; most of the batch still waits its turn.
    QSet<QByteArray> held;
    for (int i = 0; i < 100; i += 10) {
        const QByteArray path = "/f" + QByteArray::number(i) + ".bin";
        held.insert(path);
        server.AddFault(path, HttpFault::Make(HttpFault::Kind::StallAfter, 10).ForMethod("GET").Times(1));
    }
    std::unique_ptr<ReplyJobsDownload> handle(manager->GetFilesAsync(jobs));
    BatchEvents events(handle.get());
    const auto heldAreRunning = [&] {
        QSet<QByteArray> asked;
        for (const auto& request : server.Requests("GET")) {
            asked.insert(request.target);
        }
        return asked.contains(held);
    };
    ASSERT_TRUE(QTest::qWaitFor(heldAreRunning, 20000));

    emit handle->cancelDownload();
    emit handle->resumeDownload();
    ASSERT_TRUE(events.WaitForFinished(2, 60000)) << events.Outcomes().join(", ").toStdString();
    QTest::qWait(200);
    EXPECT_EQ(events.results, QList<ResponseCode>({RC_CANCELED, RC_OK}));
    EXPECT_EQ(JobsNotReportedOnce(events, jobs, RC_OK), QStringList());
    // The stop closes the connections it cut short; the resumed run opens no
    // more than the bound either.
    EXPECT_LE(server.PeakOpenConnections(), 18);
    for (int i = 0; i < jobs.size(); ++i) {
        ASSERT_EQ(ReadFile(jobs[i].path), PatternContent(512 + (i * 37) % 3000, quint32(i + 1))) << i;
    }
}

} // namespace

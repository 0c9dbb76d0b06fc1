/*
 * Gives download manager tests a ready fixture and a recorder for what a multi-file download
 * reports. The fixture builds a new manager for each test and searches the captured log, either
 * waiting for a line or counting matches. The recorder connects to a handle's signals and appends
 * what each one carries to plain lists, which a test reads after waiting for the finish. Both
 * waits run the Qt event loop, so downloads go on meanwhile.
 */
#pragma once

#include "downloadmanager/download_manager.h"
#include "downloadmanager/reply_jobs_download.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/log_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace ZolvaInstaller::Testing {

// A test with the main log open, no proxy variables in the environment and
// a fresh download manager.
class DownloadManagerTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        // Made here rather than earlier, so the log is set up and the environment overrides, being
        // members, are already in place.
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
    }
    void TearDown() override
    {
        // Goes before the base tear-down, so the manager is destroyed while the log fixture it was
        // created under still stands.
        manager.reset();
        MainLogTest::TearDown();
    }

    // Waits for a log line holding `text`.
    bool WaitForLogged(const QString& text, int timeoutMs = 20000)
    {
        // Each check scans the whole log again, so a line written before the call counts too;
        // false means the time ran out.
        return QTest::qWaitFor(
            [&] {
                for (const QString& line : Logged()) {
                    if (line.contains(text)) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }
    int CountLogged(const QString& text)
    {
        int count = 0;
        for (const QString& line : Logged()) {
            // Counts lines, not occurrences: a line holding the text twice adds one.
            count += line.contains(text) ? 1 : 0;
        }
        return count;
    }

    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    EnvironmentOverride noNoProxy{"no_proxy", nullptr};
    EnvironmentOverride noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
};

// What a holder of a multi-file handle saw, in order.
struct BatchEvents {
    // The slots capture this object and are dropped only with the handle, so the recorder must
    // stay in place, uncopied, as long as the handle can emit. Signals sent before construction
    // are missed.
    explicit BatchEvents(Core::DownloadManager::ReplyJobsDownload* handle)
    {
        using namespace Core::DownloadManager;
        QObject::connect(handle, &ReplyJobsDownload::finished, handle, [this](NetResponse response) {
            events << "finished " + ResponseCodeName(response.code);
            results << response.code;
        });
        QObject::connect(handle, &ReplyJobsDownload::onJobComplete, handle, [this](Job job, NetResponse response) {
            // Keeps only the file name: "/tmp/a/one.bin" is recorded as "one.bin". Files of the
            // same name in different folders can be told apart only through `jobs`.
            events << "job " + job.path.section('/', -1) + " " + ResponseCodeName(response.code);
            jobs << qMakePair(job, response.code);
            if (response.serverNotReached) {
                notReached << job.path.section('/', -1);
            }
        });
        QObject::connect(handle, &ReplyJobsDownload::onRetryScheduled, handle,
                         [this](Job job, int attempt, int attempts, int delayMs) {
                             retries << QString("%1 %2/%3 %4 ms")
                                            .arg(job.path.section('/', -1))
                                            .arg(attempt)
                                            .arg(attempts)
                                            .arg(delayMs);
                         });
        QObject::connect(handle, &ReplyJobsDownload::onProgress, handle,
                         [this](unsigned long long current, unsigned long long total, unsigned long long speed) {
                             progress << std::array<unsigned long long, 3>{current, total, speed};
                             events << "progress";
                         });
    }

    bool WaitForFinished(int count = 1, int timeoutMs = 30000)
    {
        // The count runs from construction, not from this call: to wait for a second finish after
        // a resume, pass 2, as 1 returns at once.
        return QTest::qWaitFor([&] { return results.size() >= count; }, timeoutMs);
    }
    // The events without the progress reports.
    QStringList Outcomes() const
    {
        QStringList kept;
        for (const QString& event : events) {
            if (event != "progress") {
                kept << event;
            }
        }
        return kept;
    }

    QStringList events;
    // Each announced retry: the failed file, the coming try of all tries
    // and the wait before it.
    QStringList retries;
    QList<Core::DownloadManager::ResponseCode> results;
    QList<QPair<Core::DownloadManager::Job, Core::DownloadManager::ResponseCode>> jobs;
    // The files whose result says their server was never reached.
    QStringList notReached;
    QList<std::array<unsigned long long, 3>> progress;
};

} // namespace ZolvaInstaller::Testing

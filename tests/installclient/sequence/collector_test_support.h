/*
 * Gives tests of the payload collector a local HTTP server, a cache folder and a download manager,
 * and records the signals that a collector sends. A test describes its files with Entry, which
 * points the address at the server and the destination into the cache folder, and passes them to
 * the collector's Start. PayloadEvents has to be attached before that, or early signals are lost.
 * The waiting methods keep the event loop running until enough signals or log lines have come in.
 * Afterwards a test compares the recorded lists with the log and with the requests that the server
 * saw.
 */
#pragma once

#include "core/log/log.h"
#include "downloadmanager/download_manager.h"
#include "installclient/enumerations.h"
#include "installclient/sequence/payload_collector.h"
#include "installclient/sequence/payload_data.h"
#include "tests/support/environment_override.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTest>

#include <memory>

namespace ZolvaInstaller::Testing {

// The digest is written as 64 lowercase hex digits, also for empty content.
inline QString HexSha256(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Content of the given size that differs with the seed.
inline QByteArray SeededContent(qsizetype size, char seed)
{
    QByteArray content(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // The term i * 7 alone repeats every 256 bytes, so i / 251 shifts the pattern and makes
        // neighbouring blocks differ. With seed 5, byte 0 is 5 and byte 256 is 5 + 1792 + 1 =
        // 1798, which is 6 modulo 256.
        content[i] = char(seed + i * 7 + i / 251);
    }
    return content;
}

// A collector test: the main log open, no proxy and no suppression in the
// environment, a download manager that tries a failed batch only once, a
// test server and a cache folder.
class CollectorTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        manager = std::make_unique<Core::DownloadManager::DownloadManager>();
        manager->SetDownloadRetryAttempts(0);
        manager->SetRetryDelay(100);
        manager->SetProgressInterval(100);
    }
    void TearDown() override
    {
        // The manager is destroyed before the base class tears down, while the main log is still
        // open.
        manager.reset();
        MainLogTest::TearDown();
    }

    // The GETs the server saw, by target.
    QStringList Gets() const
    {
        QStringList targets;
        for (const HttpRequestRecord& request : server.Requests("GET")) {
            targets << QString::fromLatin1(request.target);
        }
        return targets;
    }
    int LoggedCount(const QString& text) const
    {
        int count = 0;
        for (const QString& line : Logged()) {
            // Counts lines, not occurrences: a line that holds the text twice still adds 1.
            count += line.contains(text) ? 1 : 0;
        }
        return count;
    }
    bool WaitForLogged(const QString& text, int count = 1, int timeoutMs = 30000) const
    {
        // The log is read again on each poll. More lines than asked for also satisfy the wait, so
        // a test that needs an exact number has to check LoggedCount afterwards.
        return QTest::qWaitFor([&] { return LoggedCount(text) >= count; }, timeoutMs);
    }
    bool HasIntegrityError(const QString& path) const
    {
        // The whole message has to match, line break included, so the path must be spelled exactly
        // as the collector reports it.
        return Core::Log::GetUserInterfaceErrors().contains(
            QString("Integrity check failed.\nChecksum of file %1 is not correct.").arg(path));
    }
    // An entry served at `urlPath` (when not empty) for `destination` below
    // the cache folder.
    InstallClient::PayloadData Entry(const QString& destination, const QString& urlPath, const QString& checksum,
                                     const QString& localSource = QString()) const
    {
        InstallClient::PayloadData entry;
        // An empty path leaves the address empty instead of giving the server's root, so that an
        // entry can rest on its local source alone.
        entry.url = urlPath.isEmpty() ? QString() : server.Url(urlPath);
        entry.localSource = localSource;
        entry.destination = cache.Join(destination);
        entry.checksum = checksum;
        return entry;
    }

    // Starts collecting "f" from a server that never answers the GET, and
    // waits until the GET is sent.
    bool StartStalledDownload(InstallClient::PayloadCollector& collector)
    {
        server.Serve("/f", "never sent");
        // The fault is limited to GET, so requests with other methods are still answered. The
        // checksum given below fits the served content, which leaves the stall as the only
        // obstacle.
        server.AddFault("/f", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
        collector.Start({Entry("f", "/f", HexSha256("never sent"))});
        return QTest::qWaitFor([&] { return !Gets().isEmpty(); }, 30000);
    }

    // The overrides are declared ahead of the manager, the server and the cache folder. They are
    // therefore in place before those exist and are undone only after those are gone.
    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    EnvironmentOverride noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    std::unique_ptr<Core::DownloadManager::DownloadManager> manager;
    HttpTestServer server;
    TempTree cache;
};

// What a payload collector reported, in order.
struct PayloadEvents {
    // The connections capture this object's address, so it must not be copied or moved and has to
    // live as long as the collector can send signals. The collector is the context object, so its
    // destruction ends the connections.
    explicit PayloadEvents(InstallClient::PayloadCollector& collector)
    {
        using InstallClient::ExecutionStatus;
        using InstallClient::PayloadCollector;
        QObject::connect(&collector, &PayloadCollector::ChecksumVerified, &collector,
                         [this](const QString& path, bool ok) { results << qMakePair(path, ok); });
        QObject::connect(&collector, &PayloadCollector::Done, &collector,
                         [this](ExecutionStatus status) { done << status; });
        QObject::connect(&collector, &PayloadCollector::DownloadSuppressed, &collector,
                         [this](ExecutionStatus status) { suppressed << status; });
        QObject::connect(&collector, &PayloadCollector::FileIntegrityCheckProgress, &collector,
                         [this](const QString&, int value) { progress << value; });
        QObject::connect(&collector, &PayloadCollector::PayloadDownloadFailed, &collector,
                         [this](const QString& url) { failedUrls << url; });
        QObject::connect(&collector, &PayloadCollector::ConnectionError, &collector, [this] { ++connectionErrors; });
        QObject::connect(&collector, &PayloadCollector::DownloadRetryScheduled, &collector,
                         [this](const QString& url, int attempt, int attempts, int delayMs) {
                             // Attempt 1 of 3 with a wait of 100 is stored as the address followed
                             // by "1/3 100 ms", which lets a test compare a whole retry as one
                             // string.
                             retries << QString("%1 %2/%3 %4 ms").arg(url).arg(attempt).arg(attempts).arg(delayMs);
                         });
    }

    bool WaitForDone(int timeoutMs = 30000) const
    {
        // Returns at the first Done. Later ones are still appended, so a test can check that there
        // was only one.
        return QTest::qWaitFor([&] { return !done.isEmpty(); }, timeoutMs);
    }
    bool WaitForResults(qsizetype count, int timeoutMs = 30000) const
    {
        // Failed checks count as well, because each verified file adds a pair whatever its
        // outcome.
        return QTest::qWaitFor([&] { return results.size() >= count; }, timeoutMs);
    }

    QList<QPair<QString, bool>> results;
    QList<InstallClient::ExecutionStatus> done;
    QList<InstallClient::ExecutionStatus> suppressed;
    QList<int> progress;
    // Each retry announced: the address, the coming try of all tries and the wait.
    QStringList retries;
    QStringList failedUrls;
    int connectionErrors = 0;
};

} // namespace ZolvaInstaller::Testing

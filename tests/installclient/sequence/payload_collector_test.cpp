/*
 * Runs a real payload collector over small files in a cache folder and a test server, and checks
 * what it leaves on disk, what it asks of the server and which events and log lines it gives. An
 * entry passes through the check of the file at its destination, then its local copy, then its
 * url, and ends as one result; the end of the whole list is told separately. The event recorder
 * has to be attached before the start, since some outcomes arrive while the start call is still
 * running. Later tests cover retries, failures that wait for a resume, suppressed internet, stops
 * from either thread and destruction during a hash.
 */
#include "installclient/sequence/payload_collector.h"

#include "installclient/sequence/payload_data.h"

#include "core/log/log.h"
#include "core/utils/verified_files.h"
#include "installclient/package/payload_copies_ahead.h"
#include "downloadmanager/reply_jobs_download.h"
#include "stat/single_register.h"
#include "tests/installclient/sequence/collector_test_support.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_download_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <optional>
#include <thread>
#include <utility>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::PayloadCollector;
using InstallClient::PayloadData;
using Testing::CollectorTest;
using Testing::HttpFault;
using Testing::PayloadEvents;
using Testing::ReadFile;
using Testing::SeededContent;

// The expected content throughout: 4096 bytes, the number that also appears in the error text of
// the size limit test.
const QByteArray good = SeededContent(4096, 1);

// Works on its own copy, so the array passed in keeps its bytes. The content must be longer than
// the position: the default of 1000 fits both the 4096 and the 3000 byte samples.
QByteArray Flipped(QByteArray content, qsizetype at = 1000)
{
    // Toggles one bit, for example 0x41 becomes 0x61. The length stays the same, so only a digest
    // can tell the damaged file from the good one.
    content[at] = char(content[at] ^ 0x20);
    return content;
}

// The register is a singleton: the value read is whatever was written last, by a collector or by
// the test itself.
QString OnlineFlag()
{
    return Core::Stat::SingleRegister::Get().GetFields().value("OnlineFlag");
}

// Gives the digest as lower case hex. An algorithm other than Sha512 and Sha384 is hashed as
// Sha256, so a new one needs its own branch here.
QString HashOf(const QByteArray& content, Core::ChecksumAlgorithm algorithm)
{
    const auto qtAlgorithm = algorithm == Core::ChecksumAlgorithm::Sha512   ? QCryptographicHash::Sha512
                             : algorithm == Core::ChecksumAlgorithm::Sha384 ? QCryptographicHash::Sha384
                                                                            : QCryptographicHash::Sha256;
    return QString::fromLatin1(QCryptographicHash::hash(content, qtAlgorithm).toHex());
}

// One file, from what lies where before collection to what lies at its
// destination afterwards.
struct OneFileCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    std::optional<QByteArray> existing; // at the destination
    std::optional<QByteArray> local;    // the local copy
    std::optional<QByteArray> served;   // at the url; none: no url
    bool withChecksum;                  // the checksum of `good`
    // The verdict in the file's result. It says nothing about the end of the run, which is Success
    // for a wrong file as well.
    bool ok;
    std::optional<QByteArray> after; // none: no file
    // How many GET requests the server may see, so a needless second fetch fails the row.
    int gets;
    bool integrityError;
    bool copied; // the local copy was taken
    Core::ChecksumAlgorithm algorithm = Core::ChecksumAlgorithm::Sha256;
    // The digest is handed over in capitals; the row that sets this still expects a match, so the
    // comparison must ignore case.
    bool upperCaseChecksum = false;
    // Names the destination itself as the local source. It takes precedence over `local`, which is
    // then not written.
    bool localIsDestination = false;
};

// A type of its own, so that the plain tests on the shared fixture are not tied to a parameter.
class PayloadCollectorOneFileTest : public CollectorTest, public ::testing::WithParamInterface<OneFileCase> {};

// Builds the starting state from the row, collects one entry and compares each trace it leaves:
// result, file, requests, errors, log and online flag.
TEST_P(PayloadCollectorOneFileTest, EndsWithTheFileAndOneResult)
{
    const OneFileCase& c = GetParam();
    const QString destination = cache.Join("pkg/f.bin");
    if (c.existing) {
        cache.WriteFile("pkg/f.bin", *c.existing);
    }
    QString localSource;
    if (c.localIsDestination) {
        localSource = destination;
    } else if (c.local) {
        localSource = cache.WriteFile("source/f.bin", *c.local);
    }
    if (c.served) {
        server.Serve("/f.bin", *c.served);
    }
    // Without a checksum the entry carries an empty one. An existing file is then not accepted as
    // it is, whereas a local copy or a download is taken unchecked.
    QString checksum = c.withChecksum ? HashOf(good, c.algorithm) : QString();
    if (c.upperCaseChecksum) {
        checksum = checksum.toUpper();
    }
    PayloadData entry = Entry("pkg/f.bin", c.served ? "/f.bin" : "", checksum, localSource);
    entry.algorithm = c.algorithm;

    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start({entry});
    ASSERT_TRUE(events.WaitForDone());

    // The run succeeds even when the file is incorrect; the failure shows only in the result
    // below, which must come exactly once.
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(events.results, (QList<QPair<QString, bool>>{{destination, c.ok}}));
    if (c.after) {
        EXPECT_EQ(ReadFile(destination), *c.after);
    } else {
        EXPECT_FALSE(QFileInfo::exists(destination));
    }
    EXPECT_EQ(Gets().size(), c.gets);
    // The integrity error names the file that was there and did not match:
    // the destination, else the local copy. A file that was nowhere is said
    // to be missing instead.
    EXPECT_EQ(HasIntegrityError(c.existing || !c.local ? destination : localSource), c.integrityError);
    // The missing error is reserved for a file with no source at all. A damaged copy or a
    // corrupted download is reported as an integrity error instead.
    const QStringList errors = Core::Log::GetUserInterfaceErrors();
    EXPECT_EQ(std::any_of(errors.cbegin(), errors.cend(), InstallClient::IsMissingPayloadError),
              !c.existing && !c.local && !c.served)
        << errors.join('\n').toStdString();
    // The line must appear exactly once when a copy is expected. It is also logged when source and
    // destination are the same file.
    EXPECT_EQ(LoggedCount("<ChecksumWorker>: Correct local source file is found") == 1, c.copied);
    if (c.local && !c.localIsDestination) {
        EXPECT_EQ(ReadFile(localSource), *c.local) << "the local copy is only read";
    }
    // A file that is missing and has nothing but a url is not checked first.
    const bool checkedFirst = c.existing || c.local || c.localIsDestination || !c.served;
    // Either line shows that a check came before the download, so their sum is compared with zero
    // instead of expecting a particular one.
    EXPECT_EQ(LoggedCount("does not exist or checksum is incorrect. Check local source") +
                      LoggedCount("<ChecksumWorker>: Verifying checksum of") >
                  0,
              checkedFirst);
    // One request is enough to count as online; a run served from the disk alone must read
    // offline.
    EXPECT_EQ(OnlineFlag(), c.gets > 0 ? "online" : "offline");
}

// Differs from the good content in length as well as in bytes, so a test can tell which source a
// file came from.
const QByteArray other = SeededContent(3000, 9);

// Take the flipped cached file: the existing copy fails its check, which gives the integrity
// error, no local copy is named, so one GET fetches the good bytes and the result is still
// correct. A damaged download, in contrast, is deleted and not fetched again, while a damaged
// existing file without a url stays on disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadCollectorOneFileTest,
    ::testing::Values(OneFileCase{"CorrectExistingFileIsUsedInPlace", good, Flipped(good), good, true, true, good, 0,
                                  false, false},
                      OneFileCase{"WithoutChecksumTheLocalCopyOverwritesTheDestination", other, good, std::nullopt,
                                  false, true, good, 0, false, true},
                      OneFileCase{"BadExistingFileIsReplacedByAGoodLocalCopy", Flipped(good), good, std::nullopt, true,
                                  true, good, 0, false, true, Core::ChecksumAlgorithm::Sha256, true},
                      OneFileCase{"FlippedByteInACachedFileIsFetchedOnceAgain", Flipped(good), std::nullopt, good, true,
                                  true, good, 1, true, false, Core::ChecksumAlgorithm::Sha384},
                      OneFileCase{"ExistingFileWithoutChecksumIsFetchedAgainAndAccepted", good, std::nullopt, other,
                                  false, true, other, 1, true, false},
                      OneFileCase{"MissingFileIsDownloadedAtOnce", std::nullopt, std::nullopt, good, true, true, good,
                                  1, false, false, Core::ChecksumAlgorithm::Sha512},
                      OneFileCase{"MissingFileIsDownloadedAndJudgedByItsDigestAsItArrived", std::nullopt,
                                  std::nullopt, good, true, true, good, 1, false, false},
                      OneFileCase{"CorruptedServedFileIsIncorrectAndDeleted", std::nullopt, std::nullopt, Flipped(good),
                                  true, false, std::nullopt, 1, true, false},
                      OneFileCase{"NoUrlAndNoLocalCopyIsIncorrect", std::nullopt, std::nullopt, std::nullopt, true,
                                  false, std::nullopt, 0, false, false},
                      OneFileCase{"BadExistingFileWithoutUrlIsKept", Flipped(good), std::nullopt, std::nullopt, true,
                                  false, Flipped(good), 0, true, false},
                      OneFileCase{"BadLocalCopyWithUrlIsDownloaded", std::nullopt, Flipped(good), good, true, true,
                                  good, 1, true, false},
                      OneFileCase{"BadLocalCopyWithoutUrlIsIncorrect", std::nullopt, Flipped(good), std::nullopt, true,
                                  false, std::nullopt, 0, true, false},
                      OneFileCase{"FileThatIsItsOwnLocalCopyIsKept", good, std::nullopt, std::nullopt, false, true,
                                  good, 0, false, true, Core::ChecksumAlgorithm::Sha256, false, true}),
    [](const ::testing::TestParamInfo<OneFileCase>& info) { return std::string(info.param.name); });

// Three files to check and one to fetch: the checks come first and alone drive the progress.
TEST_F(CollectorTest, ExistingFilesReportProgressAndTheFirstResultsBeforeAnyDownload)
{
    QList<PayloadData> entries;
    for (const char* name : {"a", "b", "c"}) {
        cache.WriteFile(name, good);
        entries << Entry(name, "", Testing::HexSha256(good));
    }
    // A missing file with a url waits until the existing ones are checked.
    server.Serve("/d", other);
    entries << Entry("d", "/d", Testing::HexSha256(other));

    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start(entries);
    ASSERT_TRUE(events.WaitForDone());

    // Whole percentages of the three checked files, rounded down: 100/3 gives 33, 200/3 gives 66,
    // then 100. The downloaded file adds no step.
    EXPECT_EQ(events.progress, (QList<int>{33, 66, 100}));
    // The order matters: the three files on disk are reported in list order, and the download
    // comes last.
    EXPECT_EQ(events.results,
              (QList<QPair<QString, bool>>{
                  {cache.Join("a"), true}, {cache.Join("b"), true}, {cache.Join("c"), true}, {cache.Join("d"), true}}));
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(Gets(), QStringList{"/d"});
}

// A local copy made while the free disk space was counted is what the
// destination gets once the check passed; a copy no file of the run takes
// gives its space back when the existing files are verified.
TEST_F(CollectorTest, TheCopyMadeDuringTheCountIsTakenAndOneNotTakenIsDropped)
{
    using InstallClient::PayloadCopiesAhead;
    Core::Utils::VerifiedFiles::Enable(true, std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
    // Runs on early returns from failed assertions too, so neither the held copies nor the enabled
    // setting reach the next test.
    const auto restore = qScopeGuard([] {
        PayloadCopiesAhead::OfThisRun().Discard();
        Core::Utils::VerifiedFiles::Enable(false);
    });
    const QString source = cache.WriteFile("source/f.bin", good);
    const QString unused = cache.WriteFile("source/g.bin", other);
    PayloadCopiesAhead& ahead = PayloadCopiesAhead::OfThisRun();
    // Starts from nothing held; a leftover copy would spoil the sum checked below.
    ahead.Discard();
    ahead.Make({source, cache.Join("pkg/f.bin"), good.size()});
    ahead.Make({unused, cache.Join("pkg/g.bin"), other.size()});
    // Both copies count under the cache folder: 4096 + 3000 = 7096 bytes.
    ASSERT_EQ(ahead.Held().value(cache.Path()), good.size() + other.size());
    ahead.Arm();

    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    // Only the first file is listed, which leaves the copy for g.bin without a taker.
    collector.Start({Entry("pkg/f.bin", "", Testing::HexSha256(good), source)});
    ASSERT_TRUE(events.WaitForDone());

    EXPECT_EQ(events.results, (QList<QPair<QString, bool>>{{cache.Join("pkg/f.bin"), true}}));
    EXPECT_EQ(ReadFile(cache.Join("pkg/f.bin")), good);
    EXPECT_EQ(LoggedCount("takes the copy of '" + source + "' made during the count"), 1);
    // The dropped copy must not turn up at its destination either, and nothing may remain counted
    // as held.
    EXPECT_FALSE(QFileInfo::exists(cache.Join("pkg/g.bin")));
    EXPECT_TRUE(ahead.Held().isEmpty());
}

TEST_F(CollectorTest, AnEmptyListIsDoneAtOnceAndStaysOffline)
{
    // Set to the opposite first, so that reading offline afterwards proves that the collector
    // wrote the flag.
    Core::Stat::SingleRegister::Get().RegField("OnlineFlag", "online");
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start({});
    // There is no wait here: the end must have been told by the time the start call returns.
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(OnlineFlag(), "offline");
    EXPECT_EQ(LoggedCount("<PayloadCollector>: No payloads to collect. Done."), 1);
    EXPECT_EQ(LoggedCount("Start downloading"), 0);
    EXPECT_TRUE(server.Requests().isEmpty());
}

// One destination must give one download and one result, or two writers would meet on the same
// file.
TEST_F(CollectorTest, ADestinationListedTwiceIsCollectedOnce)
{
    server.Serve("/f", good);
    const PayloadData entry = Entry("f", "/f", Testing::HexSha256(good));
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start({entry, entry});
    ASSERT_TRUE(events.WaitForDone());
    EXPECT_EQ(events.results, (QList<QPair<QString, bool>>{{entry.destination, true}}));
    EXPECT_EQ(Gets(), QStringList{"/f"});
}

// Two files fail in one batch: one report, for the first; a resume (from
// another thread, done in the collector's) reports the next failure again.
// A file whose download fails is tried again by the batch, and each retry
// is told first: the file, the coming try of all tries and the wait. A file
// that arrives on its retry needs no failure report.
TEST_F(CollectorTest, EachRetryIsToldWithItsFileTryAndWait)
{
    // Two retries after the first attempt make three tries in all, the 3 in the texts expected
    // below.
    manager->SetDownloadRetryAttempts(2);
    server.Serve("/r", good);
    // Only the first two GETs answer 503; the third brings the file.
    server.AddFault("/r", HttpFault::WithStatus(503).ForMethod("GET").Times(2));
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start({Entry("r", "/r", Testing::HexSha256(good))});
    ASSERT_TRUE(events.WaitForDone());

    // The first try is not announced, so the list begins with 2/3.
    EXPECT_EQ(events.retries, QStringList({server.Url("/r") + " 2/3 100 ms", server.Url("/r") + " 3/3 100 ms"}));
    EXPECT_TRUE(events.failedUrls.isEmpty());
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(Gets(), QStringList({"/r", "/r", "/r"}));
}

// A payload's download brings no more than the size its manifest lists:
// a server that sends a longer body without telling its length is cut off
// there, for a file to fetch and for a cached copy that failed its check.
TEST_F(CollectorTest, ADownloadStopsAtTheListedSize)
{
    // 8 MiB against a listed size of 4096 bytes, so a download without a limit would clearly
    // overshoot.
    const QByteArray endless = SeededContent(8 * 1024 * 1024, 3);
    server.Serve("/f", endless);
    server.AddFault("/f", HttpFault::Make(HttpFault::Kind::WholeWithoutLength));
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached copy" : "new file");
        // Errors outlive a round; without this the second round could pass on the message of the
        // first.
        Core::Log::ClearUserInterfaceErrors();
        const QString name = cached ? "cached/f" : "new/f";
        if (cached) {
            cache.WriteFile(name, Flipped(good));
        }
        PayloadData entry = Entry(name, "/f", Testing::HexSha256(good));
        // This is the limit under test; it comes back as Bytes[4096] in the error.
        entry.size = good.size();
        PayloadCollector collector(manager.get());
        PayloadEvents events(collector);
        collector.Start({entry});
        // Waits for the failure and not for the end, because a failed download leaves the
        // collector waiting for a resume.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.failedUrls.isEmpty(); }, 30000));
        EXPECT_EQ(events.failedUrls, QStringList{entry.url});
        EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(
            QString("[DownloadFailedTooLong|Host[127.0.0.1:%1]|Bytes[4096]]").arg(server.Port())));
        // No partial file may stay behind, and in the second round the damaged cached copy must be
        // gone too.
        EXPECT_FALSE(QFileInfo::exists(entry.destination));
    }
}

// Neither url is served, so both files fail in each episode: two log lines but one report to the
// user, then the same again after the resume.
TEST_F(CollectorTest, ADownloadFailureIsReportedOncePerEpisode)
{
    const QList<PayloadData> entries{Entry("a", "/a", Testing::HexSha256(good)),
                                     Entry("b", "/b", Testing::HexSha256(good))};
    const QString failed = "<PayloadCollector>: Download of '";
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start(entries);
    // Both failures must be logged before the reports are counted, otherwise a second report could
    // still be on its way.
    ASSERT_TRUE(WaitForLogged(failed, 2));
    ASSERT_EQ(events.failedUrls.size(), 1);
    const QString firstFailure = Logged().filter(failed).first();
    EXPECT_TRUE(firstFailure.contains(events.failedUrls.first())) << firstFailure.toStdString();
    EXPECT_TRUE(events.results.isEmpty()) << "a failed file is not reported";

    const qsizetype getsBefore = Gets().size();
    // The join blocks this thread, so its event loop cannot run and the resume is still queued
    // when the log is checked next.
    std::thread([&] { collector.Resume(); }).join();
    EXPECT_EQ(LoggedCount("<PayloadCollector>: resume."), 0) << "the resume runs in the collector's thread";
    // Four lines in total, two from each episode, while the reports rise only from one to two.
    ASSERT_TRUE(WaitForLogged(failed, 4));
    EXPECT_EQ(events.failedUrls.size(), 2);
    EXPECT_TRUE(events.results.isEmpty());
    EXPECT_TRUE(events.done.isEmpty());
    EXPECT_GT(Gets().size(), getsBefore) << "the resumed batch asks again";
}

// A multi-file download the test drives: the handle answers whatever the
// test emits on it, in the order it emits it.
class DrivenDownloadManager final : public Testing::TestDownloadManager {
public:
    // Makes no request. It keeps the jobs and hands out a bare handle, so the test decides what is
    // reported and when.
    ReplyJobsDownload* GetFilesAsync(const QList<Job>& jobs) override
    {
        asked = jobs;
        handle = new ReplyJobsDownload;
        // The handle is also the context object, so the connection ends with it.
        QObject::connect(handle, &ReplyJobsDownload::resumeDownload, handle, [this] { ++resumeRequests; });
        return handle;
    }

    // The jobs as the collector built them; the test sends them back in its reports.
    QList<Job> asked;
    // Turns null when the handle is deleted, so the test can assert that it is there before
    // emitting on it.
    QPointer<ReplyJobsDownload> handle; // the collector owns it
    int resumeRequests = 0;
};

// A file that the stop of a failed batch cancelled may report after the
// user asked to resume (the two cross between the threads): that report is
// the stopped run's and no new failure. What the batch reports once it has
// taken the resume counts again.
TEST_F(CollectorTest, AFailureOfTheStoppedRunThatCrossesTheResumeIsNoNewFailure)
{
    using Core::DownloadManager::NetResponse;
    using Core::DownloadManager::RC_RESOURCE_NOT_EXIST;
    // Declared before the collector, which holds a pointer to it, and so destroyed after it.
    DrivenDownloadManager driven;
    PayloadCollector collector(&driven);
    PayloadEvents events(collector);
    collector.Start({Entry("a", "/a", Testing::HexSha256(good)), Entry("b", "/b", Testing::HexSha256(good))});
    // Neither file exists on disk, so the download is asked for inside the start call and no wait
    // is needed.
    ASSERT_TRUE(driven.handle);
    ASSERT_EQ(driven.asked.size(), 2);
    // The pair holds copies of the jobs, and binding it to a const reference keeps them alive to
    // the end of the test.
    const auto& [jobA, jobB] = std::pair(driven.asked.at(0), driven.asked.at(1));

    emit driven.handle->onJobComplete(jobA, NetResponse{RC_RESOURCE_NOT_EXIST, {}});
    ASSERT_EQ(events.failedUrls, QStringList{jobA.url});

    // Called in the collector's own thread, so the request reaches the handle before the call
    // returns.
    collector.Resume();
    ASSERT_EQ(driven.resumeRequests, 1);
    emit driven.handle->onJobComplete(jobB, NetResponse{RC_RESOURCE_NOT_EXIST, {}}); // the stop's cancel of b
    EXPECT_EQ(events.failedUrls, QStringList{jobA.url}) << "the stopped run's report is no new failure";

    // Marks the point from which failures count again: the same report for b that was ignored
    // above is told now.
    emit driven.handle->resumed();
    emit driven.handle->onJobComplete(jobB, NetResponse{RC_RESOURCE_NOT_EXIST, {}});
    EXPECT_EQ(events.failedUrls, (QStringList{jobA.url, jobB.url})) << "the resumed run's failure is told";
    EXPECT_TRUE(events.done.isEmpty());
}

// Files to download while the internet is suppressed: nothing is requested.
// When an existing file had to be checked first, the collector stops itself.
TEST_F(CollectorTest, SuppressedInternetDownloadsNothing)
{
    // The number and both spellings of the word must suppress the internet alike.
    for (const char* value : {"1", "true", "TRUE"}) {
        for (const bool existingFirst : {false, true}) {
            SCOPED_TRACE(std::string(value) + (existingFirst ? " after an existing-file check" : " at once"));
            Testing::EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", value);
            Core::Log::ClearUserInterfaceErrors();
            server.Serve("/f", good);
            const PayloadData entry = Entry(QString("%1/f").arg(value), "/f", Testing::HexSha256(good));
            if (existingFirst) {
                cache.WriteFile(QString("%1/f").arg(value), Flipped(good));
            } else {
                // On a file system that ignores case, TRUE/f is the same path as true/f, which an
                // earlier round wrote. A file left there would turn this round into one with an
                // existing file.
                QFile::remove(entry.destination);
            }

            PayloadCollector collector(manager.get());
            PayloadEvents events(collector);
            collector.Start({entry});
            // Checking the existing file takes place after the start call returns, so the outcome
            // has to be waited for. Without such a file the suppression is told during the start,
            // and no end follows.
            if (existingFirst) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !events.suppressed.isEmpty(); }, 30000));
                EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Cancel});
            } else {
                EXPECT_TRUE(events.done.isEmpty());
            }
            EXPECT_EQ(events.suppressed, QList<ExecutionStatus>{ExecutionStatus::Fail});
            EXPECT_TRUE(events.results.isEmpty());
            EXPECT_TRUE(server.Requests().isEmpty());
            EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(
                "Because environment variable ZOLVA_SUPPRESS_INTERNET_CONNECTION is set to true, file download was "
                "cancelled"));
            // The flag reads online although the server saw no request, so it does not prove that
            // something was fetched.
            EXPECT_EQ(OnlineFlag(), "online");
        }
    }
}

// The damaged copy has to go before a new one is fetched. When it cannot be removed, nothing is
// requested and the old bytes stay.
TEST_F(CollectorTest, ABadCachedFileThatCannotBeRemovedEndsCollectionAsFailed)
{
    const QString path = cache.WriteFile("locked/f", Flipped(good));
    server.Serve("/f", good);
    // The file has to be written before its folder is locked.
    Testing::ReadOnlyFolder locked(cache.Join("locked"));
    // Some accounts may write regardless of the folder's permissions; the removal would then
    // succeed and the case would not arise.
    if (!locked.IsReadOnly()) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    collector.Start({Entry("locked/f", "/f", Testing::HexSha256(good))});
    ASSERT_TRUE(events.WaitForDone());
    // Two ends are told here, first Cancel from the stop, then Fail. A listener must not take the
    // first one as final.
    EXPECT_EQ(events.done, (QList<ExecutionStatus>{ExecutionStatus::Cancel, ExecutionStatus::Fail}));
    EXPECT_TRUE(events.results.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(ReadFile(path), Flipped(good));
    EXPECT_TRUE(collector.IsCancelled("cancelled"));
}

// A download that hangs keeps the run open, so the end that is told can only come from the stop.
TEST_F(CollectorTest, StopInItsThreadIsDoneAtOnceAndOnlyOnce)
{
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    ASSERT_TRUE(StartStalledDownload(collector));

    collector.Stop();
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    // A repeated stop is logged again, hence the two lines below, but tells no second end.
    collector.Stop();
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    EXPECT_EQ(LoggedCount("<PayloadCollector>: stop."), 2);
    // Stopping is final: a resume afterwards is refused and only logged.
    collector.Resume();
    EXPECT_EQ(LoggedCount("<PayloadCollector>: can not resume, collecting is stopped"), 1);

    // What the cancelled download and the worker still send changes nothing.
    collector.DownloadJobDone({server.Url("/f"), cache.Join("f")}, {});
    collector.ChecksumVerifiedSlot(cache.Join("f"), true);
    collector.ExistingFileVerificationCompleted("", cache.Join("f"), true);
    EXPECT_TRUE(events.results.isEmpty());
    EXPECT_TRUE(events.progress.isEmpty());
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Cancel});
}

TEST_F(CollectorTest, StopFromAnotherThreadSetsTheFlagAtOnceAndFinishesInTheCollectorsThread)
{
    PayloadCollector collector(manager.get());
    PayloadEvents events(collector);
    ASSERT_TRUE(StartStalledDownload(collector));

    // After the join the stop call has returned, yet this thread has not processed events. That
    // separates what the call does itself, the flag, from what it leaves queued, the end.
    std::thread([&] { collector.Stop(); }).join();
    EXPECT_TRUE(collector.IsCancelled("stopped"));
    EXPECT_TRUE(events.done.isEmpty()) << "the rest waits for the collector's thread";
    ASSERT_TRUE(events.WaitForDone());
    EXPECT_EQ(events.done, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    // A verdict that arrives after the stop must not become a result.
    collector.ChecksumVerifiedSlot(cache.Join("f"), true);
    EXPECT_TRUE(events.results.isEmpty());
}

// The destructor waits for the check in progress: its last line is written
// before the collector is gone.
TEST_F(CollectorTest, DestroyingTheCollectorWaitsForTheHashInProgress)
{
    const QString big = cache.Join("big.bin");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the length to 1 GiB without the test writing the bytes, which keeps the hash busy
        // long enough to be caught midway.
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    auto collector = std::make_unique<PayloadCollector>(manager.get());
    // The digest belongs to other content, so the verdict searched for below is "no".
    PayloadData entry = Entry("big.bin", "", Testing::HexSha256(good));
    collector->Start({entry});
    // Without this wait the collector could be destroyed before the hash had begun, and there
    // would be nothing to wait for.
    ASSERT_TRUE(WaitForLogged(QString("<ChecksumWorker>: Verifying checksum of '%1'.").arg(big)));
    collector.reset();
    const QStringList lines = Logged();
    const qsizetype destructor = lines.indexOf("<PayloadCollector>: destructor.");
    const qsizetype verified =
        lines.indexOf(QString("<ChecksumWorker>: checksum of '%1' is verified. Correct: no.").arg(big));
    // A line that is not found has index -1, and the comparison below would then hold for a
    // verdict anywhere in the log.
    ASSERT_GE(destructor, 0);
    // The verdict comes after the destructor's first line, yet it is already in the log copied
    // right after the reset, so the destructor did wait for it.
    EXPECT_GT(verified, destructor) << "the hash was still running when the collector went";
}

} // namespace

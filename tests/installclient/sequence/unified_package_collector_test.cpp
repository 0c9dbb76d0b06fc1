/*
 * Runs a UnifiedPackageCollector against the fixture's HTTP server and temporary folders, then
 * checks the statuses, the requests and the files left on disk. Package prepares the manifest, the
 * served payloads and the files beside them; a PackageEvents has to be connected before Start,
 * because one kind of failure is signalled before Start returns. Package status and run status are
 * separate results: a run with a damaged package still finishes as Success, while Fail and Cancel
 * tell that the run itself did not get through.
 */
#include "installclient/sequence/unified_package_collector.h"

#include "core/core_constants.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/sequence/package_assembly_data.h"
#include "manifestloader/manifest_loader.h"
#include "tests/installclient/sequence/collector_test_support.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::PackageAssemblyData;
using InstallClient::UnifiedPackageCollector;
using Status = InstallClient::UnifiedPackageIntegrityStatus;
using Testing::HttpFault;
using Testing::ReadFile;
using Testing::SeededContent;

// Tests fill this by position, so the order of the members counts: {"a", one, false, false, true,
// false} is a file that is not served, has no cache flag, has a checksum and has no URL. A member
// added in the middle would shift the flags of those lists without an error.
struct TestFile {
    QString name;
    QByteArray content;
    bool served = true; // at "/<package id>/<name>"
    // Becomes the payload's own cache flag, which decides whether a removal collects it. It does
    // not put the file into the cache folder.
    bool cache = false;
    bool checksum = true;
    // When false the payload's URL is empty, so a damaged copy has no source to be fetched from
    // again.
    bool url = true;
};

// What a package collector reported, in order.
struct PackageEvents {
    // The collector is the context object of the connections, so the lambdas run in its thread: a
    // signal emitted from another thread waits for the event loop, and the lists need no lock. The
    // lambdas hold `this`, so the object must stay at its address and outlive the last signal.
    explicit PackageEvents(UnifiedPackageCollector& collector)
    {
        QObject::connect(
            &collector, &UnifiedPackageCollector::UnifiedPackageProcessed, &collector,
            [this](const QString& opId, const QString&, Status status) { reports << qMakePair(opId, status); });
        QObject::connect(&collector, &UnifiedPackageCollector::Finished, &collector,
                         [this](ExecutionStatus status) { finished << status; });
        QObject::connect(&collector, &UnifiedPackageCollector::PayloadDownloadFailed, &collector,
                         [this](const QString& url) { failedUrls << url; });
        QObject::connect(&collector, &UnifiedPackageCollector::ConnectionError, &collector,
                         [this] { ++connectionErrors; });
    }
    // Runs the event loop until the first Finished, or returns at once if one has already come.
    // True says only that the run ended; the status is in `finished`. The timeout is an upper
    // bound, not a delay.
    bool WaitForFinished(int timeoutMs = 30000) const
    {
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, timeoutMs);
    }
    // One entry for each report, in order of arrival and with repeats, so a package reported twice
    // is told apart from one reported once.
    QList<Status> Of(const QString& opId) const
    {
        QList<Status> statuses;
        for (const auto& report : reports) {
            if (report.first == opId) {
                statuses << report.second;
            }
        }
        return statuses;
    }

    // Holds the reports of all packages together, for tests that check the order between packages.
    QList<QPair<QString, Status>> reports;
    QList<ExecutionStatus> finished;
    QStringList failedUrls;
    int connectionErrors = 0;
};

class UnifiedPackageCollectorTest : public Testing::CollectorTest {
protected:
    // A package whose manifest and signature lie in "source/<id>" (unless
    // `inCache`, when everything is in its cache folder), its payloads
    // served and, unless `served` is false, not yet in its cache folder.
    PackageAssemblyData Package(const QString& opId, const QString& id, const QList<TestFile>& files,
                                bool inCache = false)
    {
        auto manifest = std::make_unique<DataModel::UnifiedPackageManifest>();
        manifest->SetId(id);
        manifest->SetVersion("1.0");
        for (const TestFile& file : files) {
            DataModel::Payload payload;
            payload.SetFileName(file.name);
            payload.SetCache(file.cache);
            // The name goes into the URL as it is, even one such as "../x", so a request for it
            // would show in the server's list.
            payload.SetUrl(file.url ? server.Url("/" + id + "/" + file.name) : QString());
            if (file.checksum) {
                DataModel::CheckSum checksum;
                // The checksum is that of the intended content, not of what is served or stored. A
                // test damages a file by changing the served or stored bytes afterwards, which
                // leaves the manifest as it is.
                checksum.SetValue(Testing::HexSha256(file.content));
                payload.PushBackCheckSum(checksum);
            }
            manifest->PushBackPayload(payload);
            if (file.served) {
                server.Serve(("/" + id + "/" + file.name).toUtf8(), file.content);
            }
        }
        PackageAssemblyData data;
        data.id = opId;
        // `location` is where the files must end up, `payloadDirPath` where the package's own
        // files lie. With `inCache` the two are the same folder and nothing has to be copied, so
        // just the payloads are left to collect.
        data.location = cache.Join("cache/" + id);
        data.payloadDirPath = inCache ? data.location : cache.Join("source/" + id);
        // The text need not describe the package: the collector gets the manifest object through
        // the pointer set below. "{}" and "sig" serve to recognise the copies in the cache folder.
        cache.WriteFile((inCache ? "cache/" : "source/") + id + "/" + Core::manifestFileName, "{}");
        cache.WriteFile((inCache ? "cache/" : "source/") + id + "/" + Core::manifestFileName + ".sig", "sig");
        data.manifest = manifest.get();
        // Moving the owner into the vector does not move the manifest, so the raw pointer taken
        // above stays valid, also when the vector grows later.
        manifests.push_back(std::move(manifest));
        return data;
    }

    // Owns the manifests that PackageAssemblyData merely points to, until the end of the test. A
    // package's data must not be used after the fixture is gone.
    std::vector<std::unique_ptr<DataModel::UnifiedPackageManifest>> manifests;
};

// The three differ in both seed and length, so contents swapped between files would show in a
// comparison.
const QByteArray one = SeededContent(3000, 1);
const QByteArray two = SeededContent(5000, 2);
const QByteArray three = SeededContent(700, 3);

TEST_F(UnifiedPackageCollectorTest, EveryPackageIsReportedCorrectOnceItsFilesAreInItsFolder)
{
    const PackageAssemblyData tools = Package("0", "zolva.tools", {{"bin/tool", one}, {"doc.txt", two}});
    const PackageAssemblyData core = Package("1", "zolva.core", {{"core.bin", three}});
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({tools, core});
    ASSERT_TRUE(events.WaitForFinished());

    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    // The package has four files but one report: Correct comes when the last of them is in place,
    // not for each file.
    EXPECT_EQ(events.Of("0"), QList<Status>{Status::Correct});
    EXPECT_EQ(events.Of("1"), QList<Status>{Status::Correct});
    EXPECT_EQ(ReadFile(tools.location + "/bin/tool"), one);
    EXPECT_EQ(ReadFile(tools.location + "/doc.txt"), two);
    EXPECT_EQ(ReadFile(core.location + "/core.bin"), three);
    EXPECT_EQ(ReadFile(core.location + "/manifest.json"), "{}");
    EXPECT_EQ(ReadFile(core.location + "/manifest.json.sig"), "sig");
    // Two payloads of the first package, one of the second, and a manifest and a signature for
    // each: 2 + 1 + 2 * 2 = 7.
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: 7 files of 7 are processed."), 1);
    QStringList gets = Gets();
    // Downloads may reach the server in any order, so the list is sorted before it is compared.
    // Manifests and signatures are missing from it because they are copied, not fetched.
    gets.sort();
    EXPECT_EQ(gets, (QStringList{"/zolva.core/core.bin", "/zolva.tools/bin/tool", "/zolva.tools/doc.txt"}));
}

// A destination two packages need: one entry, one GET, and its one result
// goes to both, the package added last first.
TEST_F(UnifiedPackageCollectorTest, ADestinationSharedByTwoPackagesIsFetchedOnceForBoth)
{
    // The same id gives both packages the same cache folder and so the same destination. As
    // everything else already lies there, the shared payload is the only file to process, hence "1
    // files of 1" below.
    PackageAssemblyData first = Package("0", "zolva.shared", {{"shared.bin", one}}, true);
    PackageAssemblyData second = Package("1", "zolva.shared", {{"shared.bin", one}}, true);
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({first, second});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.reports, (QList<QPair<QString, Status>>{{"1", Status::Correct}, {"0", Status::Correct}}));
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(Gets(), QStringList{"/zolva.shared/shared.bin"});
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: 1 files of 1 are processed."), 1);
}

// A bad download: its package is Incorrect and never Correct, the file is
// deleted and the error recorded; the other package is not touched by it.
TEST_F(UnifiedPackageCollectorTest, ACorruptedServedFileMakesItsPackageIncorrect)
{
    PackageAssemblyData bad = Package("0", "zolva.bad", {{"a", one}, {"b", two}, {"c", three}}, true);
    // Replaces what Package has just served under this path. The manifest still holds the checksum
    // of `one`, so the download completes but fails its check.
    server.Serve("/zolva.bad/a", one + "corrupt");
    PackageAssemblyData good = Package("1", "zolva.good", {{"d", one}}, true);
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({bad, good});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_FALSE(events.Of("0").isEmpty());
    // How many reports come depends on where the bad result falls among the three: as the first it
    // gives three, as the last just one. The test therefore asks that every report is Incorrect
    // and leaves the number open.
    EXPECT_EQ(events.Of("0").count(Status::Incorrect), events.Of("0").size());
    EXPECT_EQ(events.Of("1"), QList<Status>{Status::Correct});
    // Success tells that all files were processed, not that all packages are good. A caller has to
    // look at the package reports for that.
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_FALSE(QFileInfo::exists(bad.location + "/a"));
    EXPECT_TRUE(QFileInfo::exists(bad.location + "/b"));
    EXPECT_TRUE(HasIntegrityError(bad.location + "/a"));
}

// The first of three results is bad: Incorrect at it and at each later one.
// The cached files are checked one by one in list order.
TEST_F(UnifiedPackageCollectorTest, APackageStaysIncorrectAfterItsFirstFailure)
{
    // "a" has a checksum but no URL. "b" and "c" have URLs but are not served; as their cached
    // copies are good, no request for them is expected.
    PackageAssemblyData package = Package(
        "0", "zolva.cached", {{"a", one, false, false, true, false}, {"b", two, false}, {"c", three, false}}, true);
    cache.WriteFile("cache/zolva.cached/a", one + "bad");
    cache.WriteFile("cache/zolva.cached/b", two);
    cache.WriteFile("cache/zolva.cached/c", three);
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({package});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Of("0"), (QList<Status>{Status::Incorrect, Status::Incorrect, Status::Incorrect}));
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(ReadFile(package.location + "/a"), one + "bad") << "without a url nothing is deleted";
    // Nothing is asked for: the bad file has no URL and the other two pass their check where they
    // lie.
    EXPECT_TRUE(server.Requests().isEmpty());
}

// A package's manifest and signature always come from beside the package,
// over any copy in its cache folder; a missing one fails the package.
TEST_F(UnifiedPackageCollectorTest, ManifestAndSignatureComeFromThePayloadFolder)
{
    // Without payloads the manifest and the signature are the only two files of each package, so
    // their results alone decide its status.
    PackageAssemblyData copied = Package("0", "zolva.copied", {});
    // Stale content in the destination. It has to be replaced by the "{}" that Package wrote
    // beside the package, although a file of that name already exists.
    cache.WriteFile("cache/zolva.copied/manifest.json", "old");
    PackageAssemblyData unsigned_ = Package("1", "zolva.unsigned", {});
    QFile::remove(unsigned_.payloadDirPath + "/manifest.json.sig");
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({copied, unsigned_});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Of("0"), QList<Status>{Status::Correct});
    EXPECT_EQ(ReadFile(copied.location + "/manifest.json"), "{}");
    // Two files but one report: the manifest's good result leaves the package open, and the
    // missing signature then closes it as Incorrect. A failure that came first would have been
    // repeated at the manifest's result.
    EXPECT_EQ(events.Of("1"), (QList<Status>{Status::Incorrect}));
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Payload names that leave the package folder: the package is Incorrect at
// once, and nothing is fetched, read or written for them.
TEST_F(UnifiedPackageCollectorTest, PayloadNamesOutsideThePackageFolderMakeThePackageIncorrect)
{
    // An absolute name, which must not be taken as relative to the package folder. The process id
    // keeps test runs on one machine from sharing the file.
    const QString outsideName = "/tmp/zolva-collector-outside-" + QString::number(QCoreApplication::applicationPid());
    // Made before the first snapshot; otherwise the first pass would count the folder "cache"
    // itself among the added entries.
    cache.MakeDir("cache");
    // "a/../../x" comes to "../x" once it is resolved, although it starts inside the folder. "."
    // and "a/.." come to the package folder itself, which is no file within it.
    for (const QString& name : {QString("../x"), QString("a/../../x"), outsideName, QString("."), QString("a/..")}) {
        SCOPED_TRACE(name.toStdString());
        // One server serves all passes, so without this the GETs of earlier names would be counted
        // in this pass.
        server.ClearRequests();
        // A file where "../x" from the payload folder leads.
        cache.WriteFile("source/x", "bait");
        // The vector grows by one with each Package call, so the passes use zolva.climb0,
        // zolva.climb1 and so on, and each starts without a cache folder of its own.
        const QString id = "zolva.climb" + QString::number(manifests.size());
        PackageAssemblyData climbing = Package("0", id, {{"ok.bin", one}, {name, two}});
        // Taken after Package has written the source files and before the collector exists, so a
        // difference found later is the collector's doing.
        const Testing::TreeSnapshot before = Testing::SnapshotTree(cache.Path());
        UnifiedPackageCollector collector(manager.get());
        PackageEvents events(collector);
        collector.Start({climbing});
        EXPECT_TRUE(events.reports.isEmpty()) << "reported after Start has returned";
        ASSERT_TRUE(events.WaitForFinished());
        // Four reports: one for the bad name itself, then one each for ok.bin, the manifest and
        // the signature. These three are good but cannot lift the package out of Incorrect.
        EXPECT_EQ(events.Of("0"),
                  (QList<Status>{Status::Incorrect, Status::Incorrect, Status::Incorrect, Status::Incorrect}));
        EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
        // Package serves the bad name too, so a request for it would have been answered and would
        // appear here.
        EXPECT_EQ(Gets(), QStringList{"/" + id + "/ok.bin"});
        // Only the package's own files were added, inside its folder.
        const Testing::TreeSnapshot after = Testing::SnapshotTree(cache.Path());
        QStringList added;
        for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
            if (!before.contains(entry.key())) {
                added << entry.key();
            } else {
                EXPECT_EQ(entry.value(), before.value(entry.key())) << entry.key().toStdString();
            }
        }
        const QString folder = "cache/" + id;
        // The expected list follows the order of the snapshot's keys, in which the folder comes
        // before its files.
        EXPECT_EQ(added,
                  (QStringList{folder, folder + "/manifest.json", folder + "/manifest.json.sig", folder + "/ok.bin"}));
        // The loop walks only the entries that exist afterwards, so it would miss a deleted one.
        // The sizes add up only if nothing vanished.
        EXPECT_EQ(after.size(), before.size() + added.size());
        EXPECT_FALSE(QFileInfo::exists(outsideName));
    }
}

TEST_F(UnifiedPackageCollectorTest, PackagesWithoutFilesAreReportedCorrectAndASequenceWithoutFilesFinishes)
{
    // Removal collects only the cached payloads; all in the cache folder.
    PackageAssemblyData removal = Package("0", "zolva.removal", {{"not-cached", one}}, true);
    removal.forRemoval = true;
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    // The one payload lacks the cache flag and the manifest and signature are already in place,
    // which leaves no file whose result could trigger a report. The package must be reported
    // Correct all the same, and through the event loop, not from within Start.
    collector.Start({removal});
    EXPECT_TRUE(events.reports.isEmpty());
    EXPECT_TRUE(events.finished.isEmpty()) << "after Start has returned";
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.reports, (QList<QPair<QString, Status>>{{"0", Status::Correct}}));
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_TRUE(server.Requests().isEmpty());

    // Without a package there is nothing to report, yet Finished must still come, or a caller
    // waiting for it would hang.
    UnifiedPackageCollector empty(manager.get());
    PackageEvents none(empty);
    empty.Start({});
    ASSERT_TRUE(none.WaitForFinished());
    EXPECT_EQ(none.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_TRUE(none.reports.isEmpty());
}

TEST_F(UnifiedPackageCollectorTest, RemovalCollectsOnlyCachedPayloads)
{
    // Both payloads are served with matching checksums and differ in the cache flag, so that flag
    // alone explains why the second is not fetched.
    PackageAssemblyData removal =
        Package("0", "zolva.removal", {{"cached", one, true, true}, {"not-cached", two, true, false}});
    removal.forRemoval = true;
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({removal});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Of("0"), QList<Status>{Status::Correct});
    EXPECT_EQ(Gets(), QStringList{"/zolva.removal/cached"});
    EXPECT_FALSE(QFileInfo::exists(removal.location + "/not-cached"));
    // The flag concerns payloads only: the manifest and the signature are copied for a removal as
    // well.
    EXPECT_TRUE(QFileInfo::exists(removal.location + "/manifest.json"));
}

TEST_F(UnifiedPackageCollectorTest, SuppressedInternetWithFilesMissingFinishesAsFailedWithoutARequest)
{
    // Set before Start and in force until the end of the test, so that the whole run sees it.
    Testing::EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "TRUE");
    PackageAssemblyData package = Package("0", "zolva.offline", {{"missing", one}}, true);
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    // The only file is missing and may not be fetched, so Fail is emitted before this call
    // returns. The connections made above are needed by then.
    collector.Start({package});
    // Nothing to wait for: the collector knows at once.
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Fail});
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(UnifiedPackageCollectorTest, ABadCachedFileThatCannotBeRemovedFinishesAsFailed)
{
    PackageAssemblyData package = Package("0", "zolva.locked", {{"f", one}}, true);
    cache.WriteFile("cache/zolva.locked/f", one + "bad");
    // Comes after the damaged file is written, since writing it into a read-only folder would
    // fail. On POSIX systems deleting a file needs write permission on its folder, not on the
    // file.
    Testing::ReadOnlyFolder locked(package.location);
    // Some accounts, such as root, can write in spite of the permissions. The removal would then
    // succeed and the case would not arise.
    if (!locked.IsReadOnly()) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({package});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Fail});
    // The failure belongs to the run, not to the package: the bad copy can be neither used nor
    // replaced, so no package status is given.
    EXPECT_TRUE(events.reports.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(UnifiedPackageCollectorTest, StopInItsThreadReportsCancelAtOnceEveryTime)
{
    PackageAssemblyData package = Package("0", "zolva.slow", {{"f", one}}, true);
    // The server takes the request but sends no answer, which keeps the download open until the
    // test stops it.
    server.AddFault("/zolva.slow/f", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({package});
    // The GET's arrival proves that a download is under way. Without this wait Stop could come
    // before any transfer had begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Gets().isEmpty(); }, 30000));
    // Called in the collector's own thread, so Cancel is there when the call returns, without a
    // turn of the event loop.
    collector.Stop();
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    // A second Stop is logged as refused but still reports Cancel, so a caller that stops twice
    // gets two Finished signals.
    collector.Stop();
    EXPECT_EQ(events.finished, (QList<ExecutionStatus>{ExecutionStatus::Cancel, ExecutionStatus::Cancel}));
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: can not stop, collecting is already cancelled"), 1);
    // Stands for a check that ends after the stop. Its good result must neither report the package
    // nor finish the run again.
    collector.FileChecked(package.location + "/f", true);
    EXPECT_TRUE(events.reports.isEmpty());
    EXPECT_EQ(events.finished.size(), 2);
}

TEST_F(UnifiedPackageCollectorTest, StopFromAnotherThreadGivesOneCancelAndLaterResultsChangeNothing)
{
    PackageAssemblyData package = Package("0", "zolva.slow", {{"f", one}, {"g", two}}, true);
    // "f" is served normally while "g" stalls, so the run cannot finish by itself before the stop.
    server.AddFault("/zolva.slow/g", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({package});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Gets().contains("/zolva.slow/g"); }, 30000));

    // After the join Stop has returned, so the cancelled state can be seen at once. The signal is
    // still waiting for the collector's thread, whose event loop has not run since.
    std::thread([&] { collector.Stop(); }).join();
    EXPECT_TRUE(collector.IsCancelled("stopped"));
    EXPECT_TRUE(events.finished.isEmpty()) << "reported in the collector's thread";
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    collector.FileChecked(package.location + "/f", true);
    collector.FileChecked(package.location + "/g", true);
    EXPECT_TRUE(events.reports.isEmpty());
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Cancel});
    // One line for each of the two results given by hand above; both are dropped.
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector::FileChecked>: cancelled."), 2);
}

// A failed download pauses collection: a result that arrives meanwhile still
// counts for its package; a resume asks for the file again.
TEST_F(UnifiedPackageCollectorTest, ADownloadFailurePausesAndAResumeFetchesAgain)
{
    // Not served at first, so its GET fails and brings about the pause.
    PackageAssemblyData missing = Package("0", "zolva.missing", {{"f", one, false}}, true);
    PackageAssemblyData other = Package("1", "zolva.other", {{"g", two}}, true);
    // Holds back the second file, so its result comes just when the test gives it by hand.
    server.AddFault("/zolva.other/g", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({missing, other});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.failedUrls.isEmpty(); }, 30000));
    EXPECT_EQ(events.failedUrls, QStringList{server.Url("/zolva.missing/f")});
    // A pause counts as cancelled here, just as a stop does, although a pause can be resumed.
    EXPECT_TRUE(collector.IsCancelled("paused"));

    // The other file's result, as from a check that ends during the pause.
    collector.FileChecked(other.location + "/g", true);
    EXPECT_EQ(events.Of("1"), QList<Status>{Status::Correct});
    // The file that failed is not counted as processed, otherwise this would be 2 of 2 and the run
    // would end without it.
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: 1 files of 2 are processed."), 1);

    // Has to happen before the resume, which asks for the same URL once more.
    server.Serve("/zolva.missing/f", one);
    // Taken after the failure, because the failed download may have made more than one request.
    // What matters below is that the number grows, not its value.
    const qsizetype before = Gets().count("/zolva.missing/f");
    // Resume may be called from a thread other than the collector's. The results still arrive
    // through this thread's event loop, so the test has to wait for them.
    std::thread([&] { collector.Resume(); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.Of("0").isEmpty(); }, 30000));
    EXPECT_EQ(events.Of("0"), QList<Status>{Status::Correct});
    EXPECT_GT(Gets().count("/zolva.missing/f"), before);
    // No second wait is needed: when the package's report has been seen, Finished has been
    // delivered too.
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    // The pause leaves no trace after the resume, and a finished run does not count as cancelled.
    EXPECT_FALSE(collector.IsCancelled("running"));
    collector.Stop();
}

TEST_F(UnifiedPackageCollectorTest, AConnectionErrorPausesUntilResume)
{
    PackageAssemblyData package = Package("0", "zolva.net", {{"f", one}}, true);
    // Package has already built the URL from the server's address, so the payload points to a port
    // where nobody answers.
    server.StopListening();
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({package});
    // One outage may be signalled more than once, so the test waits for at least one signal, not
    // for exactly one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.connectionErrors > 0; }, 30000));
    EXPECT_TRUE(events.finished.isEmpty());
    // The manifest keeps the URL made earlier, so the server has to be reachable at the same
    // address again for the resume to succeed.
    server.Listen();
    collector.Resume();
    // Matches just the start of the message, so a refusal for any reason would be counted.
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: can not resume"), 0);
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.finished, QList<ExecutionStatus>{ExecutionStatus::Success});
    EXPECT_EQ(events.Of("0"), QList<Status>{Status::Correct});
    // The run is over, so there is no pause to end: the call is refused with a log line.
    collector.Resume();
    EXPECT_EQ(LoggedCount("<UnifiedPackageCollector>: can not resume, collecting is not stopped"), 1);
}

// The test package builder's manifests, read as the installer reads them,
// with their payloads served under the builder's payload URL.
TEST_F(UnifiedPackageCollectorTest, CollectsAWrittenPackageFromItsPayloadUrls)
{
    Testing::TestPackageDescription description;
    description.payloadUrl = server.Url("/pkg");
    Testing::TestUnifiedPackage tools;
    tools.id = "zolva.tools";
    tools.payloads = {Testing::TestPayload::Plain("bin/tool", one), Testing::TestPayload::Plain("gone.bin", two)};
    // The manifest lists this payload, but the package folder has no file for it. It must be
    // downloaded, while bin/tool is taken from the folder.
    tools.payloads[1].written = false;
    // Two checksums with different algorithms for one file; the collector must cope with a list in
    // which SHA-256 is not the first entry.
    tools.payloads[1].checksums = {Core::ChecksumAlgorithm::Sha512, Core::ChecksumAlgorithm::Sha256};
    description.packages = {tools};
    const Testing::TestPackage written(description);
    // What the manifest lists for the missing payload: served, not on disk.
    server.Serve(("/pkg/" + written.PayloadUrlPath("zolva.tools", "gone.bin")).toUtf8(), two);

    // Declared before the collector and kept to the end of the test, since `data.manifest` below
    // is a plain pointer to it.
    const std::unique_ptr<DataModel::UnifiedPackageManifest> manifest =
        ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(written.ManifestPath("zolva.tools"));
    PackageAssemblyData data;
    // The number has nothing to do with the package's place in the list; reports must carry it
    // back as it is.
    data.id = "7";
    data.payloadDirPath = written.UnifiedPackageFolder("zolva.tools");
    data.location = cache.Join("cache/zolva.tools");
    data.manifest = manifest.get();
    UnifiedPackageCollector collector(manager.get());
    PackageEvents events(collector);
    collector.Start({data});
    ASSERT_TRUE(events.WaitForFinished());
    EXPECT_EQ(events.Of("7"), QList<Status>{Status::Correct});
    EXPECT_EQ(ReadFile(data.location + "/bin/tool"), one);
    EXPECT_EQ(ReadFile(data.location + "/gone.bin"), two);
    EXPECT_EQ(ReadFile(data.location + "/manifest.json"), ReadFile(written.ManifestPath("zolva.tools")));
    // A single GET shows that the payload on disk was copied and that the manifest was not
    // fetched.
    EXPECT_EQ(Gets(), QStringList{"/pkg/" + written.PayloadUrlPath("zolva.tools", "gone.bin")});
}

} // namespace

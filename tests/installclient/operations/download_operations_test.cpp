// The operations of a download-only run: the bootstrapper fetched from the
// test server, checked and unpacked, its failed transfers and cancel; and the
// download-only operation that marks a component as downloaded.
#include "core/io/join_path.h"
#include "core/utils/checked_payload.h"
#include "datamodel/package/unified_package_manifest.h"
#include "downloadmanager/reply_jobs_download.h"
#include "installclient/operations/download_bootstrapper_operation.h"
#include "installclient/operations/download_only_operation.h"
#include "tests/installclient/operations/fake_backend_operation.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/archive_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <cstdio>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::Operations::DownloadBootstrapperOperation;
using InstallClient::Operations::DownloadOnlyOperation;
using InstallClient::Operations::IOperation;

namespace {

// Runs the bootstrapper download against a test server and, at the end, the download-only
// operation without one. The fixture builds a small gzip archive, serves it at /boot.tgz and hands
// the operation that address, a target folder in a temporary tree, the accepted checksums and the
// download manager. A test starts the operation with Execute and follows it through spies on
// Finished and ConnectionError, then compares the statuses, the files in the target folder and the
// requests the server saw. The spies must exist before Execute, because some outcomes are reported
// before it returns.
class DownloadBootstrapperOperationTest : public LogLinesTest {
protected:
    DownloadBootstrapperOperationTest()
    {
        // The archive is built outside the download location, so nothing the fixture writes can be
        // mistaken for something the operation left there.
        const QString source = scratch.Join("boot.tgz");
        WriteArchive(source, "ustar", "gzip",
                     {{"bootstrapper/run.sh", ArchiveMember::Kind::File, "#!/bin/sh\nexit 0\n", {}, 0755},
                      {"bootstrapper/data/readme.txt", ArchiveMember::Kind::File, "read me\n", {}, -1}});
        archive = ReadFile(source);
        served.server.Serve("/boot.tgz", archive);
    }

    std::unique_ptr<DownloadBootstrapperOperation> Operation(const QList<DataModel::CheckSum>& checkSums)
    {
        return std::make_unique<DownloadBootstrapperOperation>(served.server.Url("/boot.tgz"), location, checkSums,
                                                               &served.manager);
    }
    // The checksum is taken from the bytes the constructor served. A test that serves other bytes
    // must pass its own list, or the check fails before the step it wants to reach.
    std::unique_ptr<DownloadBootstrapperOperation> Operation() { return Operation({Sha256Of(archive)}); }

    // Runs the operation and waits for its status.
    static QList<Status> RunToEnd(DownloadBootstrapperOperation& operation)
    {
        QSignalSpy finished(&operation, &IOperation::Finished);
        QSignalSpy connectionError(&operation, &IOperation::ConnectionError);
        operation.Execute();
        // QSignalSpy::wait only sees signals that arrive after it is called, so waiting for a
        // Finished already emitted inside Execute would run into the timeout.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(60000));
        }
        // A connection error leaves the operation open for another attempt, so this helper only
        // suits runs that reach a status by themselves.
        EXPECT_TRUE(connectionError.isEmpty());
        return Statuses(finished);
    }

    // The list includes the archive if it is still there; callers interested in the extracted
    // files must take it out first.
    QStringList Unpacked() const { return SnapshotTree(location).keys(); }
    // This must stay the name under which the operation stores its download, since tests plant a
    // link there and look for leftovers there.
    QString ArchivePath() const { return Core::IO::JoinPath(location, "bootstrapper_archive"); }
    int GetsOfTheArchive() const { return int(served.RequestedTargets().count("/boot.tgz")); }

    ServedFiles served;
    TempTree scratch;
    // Initialised from scratch, so it must stay declared after it. The folder is not created here,
    // which lets a test conclude from its absence that the operation wrote nothing.
    QString location = scratch.Join("downloads/product");
    QByteArray archive;
};

TEST_F(DownloadBootstrapperOperationTest, TheArchiveIsUnpackedIntoTheLocationAndDeleted)
{
    // What lay at the archive's name before is removed, not followed.
    const QString outside = scratch.WriteFile("outside.txt", "keep me");
    ASSERT_TRUE(QDir().mkpath(location));
    // Writing through this link would overwrite outside.txt, which is why its content is compared
    // again at the end.
    ASSERT_TRUE(QFile::link(outside, ArchivePath()));
    const auto operation = Operation();
    EXPECT_EQ(operation->GetProgressInfo()->GetMessage(), "Downloading bootstrapper");
    EXPECT_EQ(operation->GetDescription(), "Download " + served.server.Url("/boot.tgz"));

    EXPECT_EQ(RunToEnd(*operation), QList<Status>{Status::Success});
    EXPECT_EQ(ReadFile(Core::IO::JoinPath(location, "bootstrapper/run.sh")), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ReadFile(Core::IO::JoinPath(location, "bootstrapper/data/readme.txt")), "read me\n");
    EXPECT_FALSE(IsPresent(ArchivePath()));
    EXPECT_EQ(ReadFile(outside), "keep me");
    EXPECT_EQ(GetsOfTheArchive(), 1);
}

TEST_F(DownloadBootstrapperOperationTest, AnArchiveThatFailsItsChecksumOrItsExtractionLeavesNothingUnpacked)
{
    struct Case {
        const char* name;
        QByteArray served;
        bool matchingChecksum;
        // An archive with a wrong checksum is deleted, while one that matches but cannot be
        // unpacked stays in the folder.
        bool archiveDeleted;
    };
    for (const Case& c : {Case{"wrong checksum", archive, false, true},
                          Case{"truncated archive", archive.left(archive.size() / 2), true, false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one location, so the archive or files of one must not count as
        // leftovers of the next.
        QDir(location).removeRecursively();
        served.server.Serve("/boot.tgz", c.served);
        // The truncated archive gets the checksum of its own shortened bytes. It therefore passes
        // the check, and the failure has to come from the extraction.
        const auto operation = Operation({Sha256Of(c.matchingChecksum ? c.served : QByteArray("other"))});
        // Taken anew for each case, so that only log lines of this run are searched.
        const qsizetype mark = Mark();
        EXPECT_EQ(RunToEnd(*operation), QList<Status>{Status::Fail});
        QStringList left = Unpacked();
        left.removeAll("bootstrapper_archive");
        EXPECT_EQ(left, QStringList{});
        EXPECT_EQ(IsPresent(ArchivePath()), !c.archiveDeleted);
        const bool extractionLogged =
            LevelSince(mark, "ERROR").filter("Exception occured during extraction of bootstrapper archive").size() == 1;
        // The extraction error is expected once for the truncated archive and not at all for the
        // wrong checksum, which shows that a failed check ends the run before unpacking starts.
        EXPECT_EQ(extractionLogged, c.matchingChecksum);
    }
}

// Whoever can change the download location puts another archive at the
// downloaded one's name the moment its check has passed: what is unpacked
// is still the archive that was checked.
TEST_F(DownloadBootstrapperOperationTest, AnArchiveSwappedAfterItsCheckIsNotWhatIsUnpacked)
{
    const QString other = scratch.Join("other.tgz");
    WriteArchive(other, "ustar", "gzip",
                 {{"bootstrapper/run.sh", ArchiveMember::Kind::File, "#!/bin/sh\necho swapped\n", {}, 0755},
                  {"bootstrapper/planted.txt", ArchiveMember::Kind::File, "planted\n", {}, -1}});
    // Limits the hook to one swap and later proves that the swap took place.
    bool swapped = false;
    Core::Utils::CheckedPayload::SetCheckedHook([&](const QString& original) {
        if (original == ArchivePath() && !swapped) {
            // The copy is made beside the archive and then renamed over it. The rename gives the
            // name to another file in one step and leaves the bytes of the checked file as they
            // were, whereas QFile::copy would refuse an existing target.
            const QString next = ArchivePath() + ".next";
            swapped = QFile::copy(other, next) && std::rename(QFile::encodeName(next).constData(),
                                                           QFile::encodeName(ArchivePath()).constData()) == 0;
        }
    });
    // The hook is static and refers to locals of this test. It has to be cleared on every way out,
    // including a failed ASSERT, or a later check would call it with dangling references.
    const auto unhook = qScopeGuard([] { Core::Utils::CheckedPayload::SetCheckedHook(nullptr); });
    const auto operation = Operation();

    EXPECT_EQ(RunToEnd(*operation), QList<Status>{Status::Success});
    // Without the swap the expectations below would hold trivially and prove nothing.
    ASSERT_TRUE(swapped) << "another archive was put at the name after the check";
    EXPECT_EQ(ReadFile(Core::IO::JoinPath(location, "bootstrapper/run.sh")), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ReadFile(Core::IO::JoinPath(location, "bootstrapper/data/readme.txt")), "read me\n");
    EXPECT_FALSE(IsPresent(Core::IO::JoinPath(location, "bootstrapper/planted.txt")));
}

TEST_F(DownloadBootstrapperOperationTest, AnArchiveWithoutChecksumIsNotFetched)
{
    const auto operation = Operation(QList<DataModel::CheckSum>{});
    EXPECT_EQ(RunToEnd(*operation), QList<Status>{Status::Fail});
    // No request at all shows that the missing checksum is noticed before the transfer, not after
    // it.
    EXPECT_EQ(GetsOfTheArchive(), 0);
    EXPECT_FALSE(IsPresent(Core::IO::JoinPath(location, "bootstrapper")));
}

TEST_F(DownloadBootstrapperOperationTest, AFailedTransferWaitsForTheRunAndARetryFetchesAgain)
{
    served.server.AddFault("/boot.tgz", HttpFault::WithStatus(404).ForMethod("GET").Times(1));
    // With retries of its own, the manager could use up the single 404 and fetch the archive on
    // the next try, and ConnectionError would never be seen.
    served.manager.SetDownloadRetryAttempts(0);
    const auto operation = Operation();
    QSignalSpy finished(operation.get(), &IOperation::Finished);
    QSignalSpy connectionError(operation.get(), &IOperation::ConnectionError);
    const qsizetype mark = Mark();
    operation->Execute();
    ASSERT_TRUE(connectionError.wait(60000));
    // A failed transfer is not yet a result: Finished is held back so that the run can decide
    // whether to try again.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("Bootstrapper downloading failed. Emit ConnectionError signal."));
    EXPECT_FALSE(IsPresent(Core::IO::JoinPath(location, "bootstrapper")));

    // The run resumes: the executed mark goes and the operation runs again.
    operation->SetExecutionStatus(false);
    operation->Execute();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    EXPECT_EQ(connectionError.size(), 1);
    // One GET answered with 404 and one that delivered the archive make two.
    EXPECT_EQ(GetsOfTheArchive(), 2);
    EXPECT_TRUE(IsPresent(Core::IO::JoinPath(location, "bootstrapper/run.sh")));
}

TEST_F(DownloadBootstrapperOperationTest, CancelReportsOnceAndTheTransfersLaterEndChangesNothing)
{
    // The stalled answer keeps the transfer open, so that Cancel meets it in flight.
    served.server.AddFault("/boot.tgz", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders));
    const auto operation = Operation();
    QSignalSpy finished(operation.get(), &IOperation::Finished);
    QSignalSpy connectionError(operation.get(), &IOperation::ConnectionError);

    // Before any transfer there is nothing to cancel.
    operation->Cancel();
    EXPECT_TRUE(finished.isEmpty());

    operation->Execute();
    ASSERT_EQ(served.manager.asyncHandles.size(), 1);
    // The transfer's handle exists only after Execute, and its end must be watched from before the
    // cancel so that it cannot be missed.
    QSignalSpy transferEnded(served.manager.asyncHandles.first().data(),
                             &Core::DownloadManager::ReplyJobsDownload::finished);
    operation->Cancel();
    // There is no wait here: Cancel itself must emit the status, without waiting for the transfer
    // to end.
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Cancel});
    ASSERT_TRUE(transferEnded.wait(60000));
    // By now the transfer has ended as well, so neither that end nor a second cancel may add
    // another status to the list.
    operation->Cancel();
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Cancel});
    EXPECT_TRUE(connectionError.isEmpty());
    EXPECT_FALSE(IsPresent(Core::IO::JoinPath(location, "bootstrapper")));
}

TEST_F(DownloadBootstrapperOperationTest, SuppressedInternetFailsAtOnceWithoutARequest)
{
    EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
    // Errors kept from earlier tests would otherwise satisfy the search for the message below.
    Core::Log::ClearUserInterfaceErrors();
    const auto operation = Operation();
    QSignalSpy finished(operation.get(), &IOperation::Finished);
    operation->Execute();
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Fail});
    EXPECT_TRUE(served.server.Requests().isEmpty());
    EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(
        "Because environment variable ZOLVA_SUPPRESS_INTERNET_CONNECTION is set to true, file download was cancelled"));
    EXPECT_FALSE(IsPresent(location));
}

TEST(DownloadOnlyOperationTest, ReportsItsPlaceInTheGroupAndSucceedsAtOnce)
{
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.compiler");
    manifest.SetVersion("1.0");
    DataModel::LocalizedResource title;
    title.SetTitle("Zolva Compiler");
    DataModel::Display display;
    display.PushBackLocalizedResource(title);
    manifest.SetDisplay(display);

    // The operations share this counter. Each SetGroup adds one member, so the operation at index
    // 2 is number 3, and the total reads 5 once the loop is done.
    auto group = std::make_shared<unsigned int>(0);
    std::vector<std::unique_ptr<DownloadOnlyOperation>> operations;
    for (int i = 0; i < 5; ++i) {
        operations.push_back(std::make_unique<DownloadOnlyOperation>(QString::number(i)));
        operations.back()->SetComponentInfo(&manifest, "/cache/zolva.compiler/manifest.json");
        operations.back()->SetGroup(group);
    }
    DownloadOnlyOperation& third = *operations.at(2);
    EXPECT_EQ(third.GetProgressInfo()->GetMessage(), "Downloading 3 of 5: Zolva Compiler");
    // With neither a group nor component info, the message shrinks to the bare verb.
    EXPECT_EQ(DownloadOnlyOperation("alone").GetProgressInfo()->GetMessage(), "Downloading");
    third.SetObjectId("zolva.compiler,v=1.0");
    EXPECT_EQ(third.GetDescription(), "Download zolva.compiler,v=1.0");

    QSignalSpy finished(&third, &IOperation::Finished);
    third.Execute();
    EXPECT_EQ(Statuses(finished), QList<Status>{Status::Success});
    // A fresh spy counts only the status of the rollback, apart from the one Execute reported.
    QSignalSpy rolledBack(&third, &IOperation::Finished);
    third.Rollback();
    EXPECT_EQ(Statuses(rolledBack), QList<Status>{Status::Success});
}

} // namespace

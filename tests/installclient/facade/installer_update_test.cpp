// The product update through the facade: the update checker on the worker
// thread gets the requests, and the end of an update download is the end of
// a run.
#include "installclient/update/product_update_checker.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;

namespace {

// Records the two virtual reactions to the end of a run in the main log,
// where the third one (not virtual) leaves its own line.
class RecordingInstaller : public Installer {
public:
    using Installer::Installer;
    void SendStatistics(ExecutionStatus status) override
    {
        Core::Log::LogInfo(QString("recorded SendStatistics(%1)").arg(int(status)));
    }
    void CreateUserTechnicalDirectories() override { Core::Log::LogInfo("recorded CreateUserTechnicalDirectories"); }
};

class InstallerUpdateTest : public Testing::InstallerTest {
protected:
    // The first line logged from line `from` on that contains `text`; -1
    // when none does.
    qsizetype LineOf(const QString& text, qsizetype from = 0) const
    {
        const QStringList lines = Logged();
        for (qsizetype i = from; i < lines.size(); ++i) {
            if (lines.at(i).contains(text)) {
                return i;
            }
        }
        return -1;
    }
    // The consent file's saving logs about the file, or that it is not built
    // yet.
    qsizetype ConsentLineOf(qsizetype from) const
    {
        const qsizetype file = LineOf("Yopa", from);
        return file >= 0 ? file : LineOf("SaveYopaConsentStatusFile", from);
    }

    static constexpr const char* nonExisting =
        "<ProductUpdateChecker::DownloadUpdate> Requested an update for non-existing product.";
    const InstallClient::Index unknown{"zolva.product", Core::Version("1.0"), {}};
};

TEST_F(InstallerUpdateTest, AnUpdateDownloadEndsTheRunAndItsReactionsFollowInOrder)
{
    RecordingInstaller installer(package.InstallerManifestPath());
    InstallerInternals::MarkConsentModified(installer);
    QSignalSpy completed(&installer, &IInstaller::installationCompleted);
    bool reactedWhileEmitted = true;
    QObject::connect(
        &installer, &IInstaller::installationCompleted, &installer,
        [&] { reactedWhileEmitted = LineOf("recorded SendStatistics") >= 0; }, Qt::DirectConnection);

    // No check has run: the checker answers at once, with Fail.
    installer.StartProductUpdateDownload(unknown);
    ASSERT_TRUE(completed.wait(30000));
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().at(0).value<ExecutionStatus>(), ExecutionStatus::Fail);
    EXPECT_FALSE(reactedWhileEmitted) << "the reactions are queued";

    const qsizetype download = LineOf(nonExisting);
    ASSERT_GE(download, 0);
    ASSERT_TRUE(Testing::WaitUntil([&] { return ConsentLineOf(download) >= 0; }, 30000));
    const qsizetype statistics = LineOf("recorded SendStatistics(3)", download);
    const qsizetype folders = LineOf("recorded CreateUserTechnicalDirectories", download);
    const qsizetype consent = ConsentLineOf(download);
    EXPECT_LT(download, statistics);
    EXPECT_LT(statistics, folders);
    EXPECT_LT(folders, consent);
}

TEST_F(InstallerUpdateTest, RequestsReachTheCheckerOnTheWorkerThread)
{
    const auto installer = MakeInstaller();
    InstallClient::ProductUpdateChecker* checker = InstallerInternals::UpdateChecker(*installer);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->thread(), &InstallerInternals::WorkerThread(*installer));

    // A check of the (empty) products ends at once with nothing to update.
    QSignalSpy inProgress(installer.get(), &IInstaller::CheckForProductUpdateInProgressChanged);
    QSignalSpy checked(installer.get(), &IInstaller::CheckOfProductUpdateFinished);
    installer->StartProductUpdateCheck();
    ASSERT_TRUE(checked.wait(30000));
    EXPECT_EQ(checked.first().at(0).value<ExecutionStatus>(), ExecutionStatus::Success);
    using Updates = QMap<InstallClient::Index, DataModel::Display>;
    EXPECT_TRUE(checked.first().at(1).value<Updates>().isEmpty());
    EXPECT_EQ(inProgress.size(), 2);
    EXPECT_FALSE(installer->GetProductUpdateCheckInProgress());

    // A refused download answers nothing; Resume lets the next one in. The
    // requests arrive in order, so the second answer belongs to the third
    // request.
    QSignalSpy completed(installer.get(), &IInstaller::installationCompleted);
    installer->StartProductUpdateDownload(unknown);
    installer->StartProductUpdateDownload(unknown);
    installer->ResumeProductUpdate();
    installer->StartProductUpdateDownload(unknown);
    ASSERT_TRUE(Testing::WaitUntil([&] { return completed.size() == 2; }, 30000));
    EXPECT_EQ(Logged().filter("<ProductUpdateChecker::DownloadUpdate> product update is already launched.").size(), 1);

    QSignalSpy progress(installer.get(), &IInstaller::DownloadProgress);
    emit checker->DownloadProgress(1, 2, 3);
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.first().at(1).toULongLong(), 2u);

    // Stopping an update that is still launched answers Cancel; from then on
    // the checker refuses to start anything.
    installer->StopProductUpdate();
    ASSERT_TRUE(Testing::WaitUntil([&] { return completed.size() == 3; }, 30000));
    EXPECT_EQ(completed.last().at(0).value<ExecutionStatus>(), ExecutionStatus::Cancel);
    EXPECT_EQ(installer->InstallProductUpdate({"A"}, false), ExecutionStatus::Cancel);

    // Once the update is let go, a new check clears the stop, and a stopped
    // check answers Cancel too.
    installer->ResumeProductUpdate();
    installer->StartProductUpdateCheck();
    ASSERT_TRUE(Testing::WaitUntil([&] { return checked.size() == 2; }, 30000));
    installer->StopProductUpdateCheck();
    ASSERT_TRUE(Testing::WaitUntil([&] { return checked.size() == 3; }, 30000));
    EXPECT_EQ(checked.last().at(0).value<ExecutionStatus>(), ExecutionStatus::Cancel);
}

} // namespace

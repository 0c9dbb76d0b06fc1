// Downloading a recorded update's bootstrapper archive from the test server:
// what lands in the update folder, which archives are refused, and the
// rules for requests.
#include "tests/installclient/update/update_launch_fixture.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/wait_until.h"

#include <functional>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using Testing::ArchiveMember;
using Statuses = QList<ExecutionStatus>;

namespace {

class ProductUpdateDownloadTest : public Testing::UpdateLaunchTest {};

TEST_F(ProductUpdateDownloadTest, UnpacksTheBundleBesideTheUpdatePackageManifest)
{
    PublishUpdate(Bundle());
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success});

    const QString folder = UpdateFolder();
    EXPECT_EQ(Testing::ModeOf(folder), "700");
    EXPECT_EQ(Testing::ReadFile(folder + "/" + executableInBundle), Script());
    EXPECT_TRUE(QFileInfo(folder + "/" + executableInBundle).isExecutable());
    EXPECT_EQ(Testing::ReadFile(folder + "/" + manifestInBundle),
              BootstrapperManifest(Testing::TestBundle::Listing::WithChecksum));
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + manifestInBundle + ".sig"));
    EXPECT_EQ(Testing::ReadFile(folder + "/packages/packagemanifest.json"), package.content);
    EXPECT_EQ(Testing::ReadFile(folder + "/packages/packagemanifest.json.sig"), package.signature);
    EXPECT_TRUE(Testing::FilesNamed(LogFolder(), archiveName).isEmpty()) << "the archive is gone";
    EXPECT_EQ(Gets(archivePath), 1);
    EXPECT_TRUE(LinesSince(mark).contains("MESSAGE <ProductUpdateChecker::DownloadUpdate> download finished "
                                          "successfully, ready for installation."));
}

TEST_F(ProductUpdateDownloadTest, ArchiveWithoutChecksumIsNeverRequested)
{
    const QByteArray archive = ArchiveOf(Bundle());
    PublishUpdate(archive, {});

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});
    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_FALSE(Testing::IsPresent(UpdateFolder()));
    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Fail);
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

TEST_F(ProductUpdateDownloadTest, ArchiveFailingItsChecksumIsDeleted)
{
    const QByteArray archive = ArchiveOf(Bundle());
    PublishUpdate(archive, Sha256(archive + "x"));
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});
    EXPECT_EQ(Gets(archivePath), 1);
    EXPECT_TRUE(Testing::FilesNamed(LogFolder(), archiveName).isEmpty());
    EXPECT_EQ(LevelSince(mark, "ERROR")
                  .filter("<ProductUpdateChecker::DownloadUpdate> bootstrapper's archive checksum is invalid: ")
                  .size(),
              1);
    EXPECT_FALSE(Testing::IsPresent(UpdateFolder() + "/" + executableInBundle));
    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Fail);
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

// Archives that verify against their checksum but must not be unpacked:
// the bundle with members added, then cut when asked.
struct HostileArchive {
    const char* name;
    std::function<QList<ArchiveMember>(const QString& outside)> added;
    bool truncated;
};

class HostileArchiveTest : public Testing::UpdateLaunchTest, public ::testing::WithParamInterface<HostileArchive> {};

TEST_P(HostileArchiveTest, FailsRemovesTheUpdateFolderAndWritesNothingOutside)
{
    const QString outside = temporaryRoot.Join("outside");
    QDir().mkpath(outside);
    QByteArray archive = ArchiveOf(Bundle() + GetParam().added(outside));
    if (GetParam().truncated) {
        archive = archive.left(archive.size() * 2 / 3);
    }
    PublishUpdate(archive, Sha256(archive));
    const Testing::TreeSnapshot before = RootWithoutLog();
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});

    EXPECT_FALSE(Testing::IsPresent(UpdateFolder()));
    EXPECT_EQ(RootWithoutLog(), before);
    EXPECT_EQ(LevelSince(mark, "ERROR")
                  .filter("<ProductUpdateChecker::DownloadUpdate> extraction of bootstrapper archive failed: ")
                  .size(),
              1);
    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Fail);
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchiveTest,
    ::testing::Values(HostileArchive{"Traversal",
                                     [](const QString&) {
                                         return QList<ArchiveMember>{Testing::FileMember("../../escaped", "escaped")};
                                     },
                                     false},
                      HostileArchive{"LinkOut",
                                     [](const QString& outside) {
                                         return QList<ArchiveMember>{
                                             Testing::LinkMember("bootstrapper.app/Contents/Plugins", outside),
                                             Testing::FileMember("bootstrapper.app/Contents/Plugins/planted", "x")};
                                     },
                                     false},
                      HostileArchive{"Truncated",
                                     [](const QString&) {
                                         return QList<ArchiveMember>{
                                             Testing::FileMember("bootstrapper.app/Contents/Resources/filler",
                                                                 QByteArray(256 * 1024, 'f'))};
                                     },
                                     true}),
    [](const ::testing::TestParamInfo<HostileArchive>& info) { return std::string(info.param.name); });

TEST_F(ProductUpdateDownloadTest, LeftoverIsRemovedFirstAndALinkInItsPlaceIsNotFollowed)
{
    PublishUpdate(Bundle());
    const QString target = temporaryRoot.Join("target");
    QDir().mkpath(target);
    Testing::WriteFileAt(target + "/keep", "kept content");
    const Testing::TreeSnapshot targetBefore = Testing::SnapshotTree(target);
    ASSERT_TRUE(QFile::link(target, UpdateFolder()));
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success});

    EXPECT_FALSE(QFileInfo(UpdateFolder()).isSymLink());
    EXPECT_EQ(Testing::ModeOf(UpdateFolder()), "700");
    EXPECT_EQ(Testing::SnapshotTree(target), targetBefore);
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains(QString("<ProductUpdateChecker::DownloadUpdate> Directory '%1' already exists, cleaning "
                                      "it up")
                                  .arg(UpdateFolder())));
}

struct UnusableFolder {
    const char* name;
    // Makes the update folder unusable; returns the guard that keeps it so.
    std::function<std::unique_ptr<Testing::ReadOnlyFolder>(const QString& logFolder, const QString& updateFolder)>
        spoil;
    const char* error;
};

class UnusableUpdateFolderTest : public Testing::UpdateLaunchTest,
                                 public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(UnusableUpdateFolderTest, FailsWithoutADownload)
{
    PublishUpdate(Bundle());
    const std::unique_ptr<Testing::ReadOnlyFolder> guard = GetParam().spoil(LogFolder(), UpdateFolder());
    if (!guard->IsReadOnly()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});

    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains(QString(GetParam().error).arg(UpdateFolder())));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableUpdateFolderTest,
    ::testing::Values(UnusableFolder{"CannotBeDeleted",
                                     [](const QString&, const QString& updateFolder) {
                                         QDir().mkpath(updateFolder + "/locked");
                                         Testing::WriteFileAt(updateFolder + "/locked/file", "x");
                                         return std::make_unique<Testing::ReadOnlyFolder>(updateFolder + "/locked");
                                     },
                                     "<ProductUpdateChecker::DownloadUpdate> Directory '%1' can't be deleted."},
                      UnusableFolder{"CannotBeCreated",
                                     [](const QString& logFolder, const QString&) {
                                         return std::make_unique<Testing::ReadOnlyFolder>(logFolder);
                                     },
                                     "<ProductUpdateChecker::DownloadUpdate> Directory '%1' can't be created."}),
    [](const ::testing::TestParamInfo<UnusableFolder>& info) { return std::string(info.param.name); });

TEST_F(ProductUpdateDownloadTest, SecondRequestIsRefusedUntilResumeOrInstall)
{
    UseLock();
    PublishUpdate(Bundle());
    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});

    const qsizetype mark = Mark();
    const qsizetype answered = events.size();
    checker->DownloadUpdate(installed);
    EXPECT_EQ(events.size(), answered) << "no answer at all";
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<ProductUpdateChecker::DownloadUpdate> product update is already launched."));

    checker->Resume();
    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success});
    EXPECT_EQ(Gets(archivePath), 2);

    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Success);
    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success}) << "an ended installation lets the next one in";
}

TEST_F(ProductUpdateDownloadTest, RequestsForUpdatesNotRecordedFail)
{
    const QList<ArchiveMember> bundle = Bundle();
    qsizetype mark = Mark();
    EXPECT_EQ(Download({"zolva.product", Core::Version("1.0"), {}}), Statuses{ExecutionStatus::Fail})
        << "before any check";
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<ProductUpdateChecker::DownloadUpdate> Requested an update for non-existing product."));
    EXPECT_EQ(checker->InstallUpdate({"A"}, true), ExecutionStatus::Fail) << "nothing downloaded";

    PublishUpdate(bundle);
    InstallClient::Product* other = InstallProduct("other", "1.5", {});
    checker->Resume();
    mark = Mark();
    EXPECT_EQ(Download(other->GetIndex()), Statuses{ExecutionStatus::Fail});
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<ProductUpdateChecker::DownloadUpdate> Requested an update for product "
                              "'zolva.product,v=1.5', but there is no one."));
    checker->Resume();
    mark = Mark();
    EXPECT_EQ(Download({"zolva.product", Core::Version("7.0"), {}}), Statuses{ExecutionStatus::Fail});
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<ProductUpdateChecker::DownloadUpdate> Requested an update for non-existing product."));
    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

TEST_F(ProductUpdateDownloadTest, SuppressedInternetFailsWithoutARequest)
{
    PublishUpdate(Bundle());
    Testing::EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});
    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_TRUE(LinesSince(mark).contains("MESSAGE <ProductUpdateChecker> Update download has been cancelled due to "
                                          "Internet connection is suppressed"));
}

TEST_F(ProductUpdateDownloadTest, UnreachableServerFailsThenReportsAConnectionError)
{
    PublishUpdate(Bundle());
    server.StopListening();
    const qsizetype answered = events.size();
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});
    EXPECT_EQ(events.mid(answered), (QStringList{"update download finished Fail", "connection error"}));
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains("<ProductUpdateChecker::DownloadUpdate> download failed with response code '10'."));
}

TEST_F(ProductUpdateDownloadTest, StopDuringTheDownloadCancelsOnce)
{
    PublishUpdate(Bundle());
    server.AddFault(archivePath,
                    Testing::HttpFault::Make(Testing::HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"));
    const qsizetype answered = events.size();
    const qsizetype mark = Mark();

    checker->DownloadUpdate(installed);
    ASSERT_TRUE(Testing::WaitUntil([&] { return Gets(archivePath) == 1; }, 30000));
    checker->Stop();
    EXPECT_EQ(events.mid(answered), (QStringList{"update download finished Cancel"}));

    // The download ends once the cancellation reaches it; its end says
    // nothing more.
    ASSERT_TRUE(Testing::WaitUntil(
        [&] {
            return LinesSince(mark).contains("MESSAGE <ProductUpdateChecker::DownloadUpdate>: cancellation requested.");
        },
        30000));
    EXPECT_EQ(events.mid(answered), (QStringList{"update download finished Cancel"}));

    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Cancel);
    checker->Resume();
    checker->DownloadUpdate(installed);
    EXPECT_EQ(events.mid(answered), (QStringList{"update download finished Cancel"})) << "blocked until a new check";
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

} // namespace

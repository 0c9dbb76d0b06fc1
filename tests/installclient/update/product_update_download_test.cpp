// Downloading a recorded update's bootstrapper archive from the test server:
// what lands in the update folder, which archives are refused, and the
// rules for requests.
#include "core/utils/checked_payload.h"
#include "tests/installclient/update/update_launch_fixture.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/wait_until.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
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

// Another archive put at the downloaded one's name the moment its check has
// passed is not what is unpacked: the checked bytes are.
TEST_F(ProductUpdateDownloadTest, AnArchiveSwappedAfterItsCheckIsNotWhatIsUnpacked)
{
    PublishUpdate(Bundle());
    QList<ArchiveMember> planted = Bundle();
    for (ArchiveMember& member : planted) {
        if (member.name == executableInBundle) {
            member.content = "#!/bin/sh\necho planted\n";
        }
    }
    const QByteArray plantedArchive = ArchiveOf(planted);
    bool swapped = false;
    Core::Utils::CheckedPayload::SetCheckedHook([&](const QString& original) {
        if (QFileInfo(original).fileName() == archiveName && !swapped) {
            const QString next = original + ".next";
            QFile file(next);
            swapped = file.open(QIODevice::WriteOnly) && file.write(plantedArchive) == plantedArchive.size() &&
                      file.flush() && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(original).constData()) == 0;
        }
    });
    const auto unhook = qScopeGuard([] { Core::Utils::CheckedPayload::SetCheckedHook(nullptr); });

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success});
    ASSERT_TRUE(swapped) << "another archive was put at the name after the check";
    EXPECT_EQ(Testing::ReadFile(UpdateFolder() + "/" + executableInBundle), Script());
}

TEST_F(ProductUpdateDownloadTest, ArchiveWithoutChecksumIsNeverRequested)
{
    const QByteArray archive = ArchiveOf(Bundle());
    PublishUpdate(archive, {});

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});
    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_EQ(UpdateFolders(), QStringList());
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

    EXPECT_EQ(UpdateFolders(), QStringList());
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
                      // Links that extraction itself lets through: the
                      // package manifest would be copied through the first,
                      // the bundle would reach outside through the second.
                      HostileArchive{"PackagesLinkOut",
                                     [](const QString& outside) {
                                         return QList<ArchiveMember>{Testing::LinkMember("packages", outside)};
                                     },
                                     false},
                      HostileArchive{"BundleLinkOut",
                                     [](const QString& outside) {
                                         return QList<ArchiveMember>{Testing::LinkMember(
                                             "bootstrapper.app/Contents/Resources/shared", outside)};
                                     },
                                     false},
                      HostileArchive{"DanglingLink",
                                     [](const QString& outside) {
                                         return QList<ArchiveMember>{
                                             Testing::LinkMember("bootstrapper.app/Contents/Frameworks", outside + "/gone")};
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

// The update goes into a folder the run makes anew: what is in the log
// folder already, at the name the update once had or as a link to another
// folder, is neither followed, emptied nor removed.
TEST_F(ProductUpdateDownloadTest, WhatIsInTheLogFolderAlreadyIsNotTouched)
{
    UseLock();
    PublishUpdate(Bundle());
    const QString target = temporaryRoot.Join("target");
    Testing::WriteFileAt(target + "/keep", "kept content");
    const QString named = QDir(LogFolder()).filePath(
        DataModel::Manifest::GenerateObjectId(productId, Core::Version("2.0").ToString(), QString()));
    Testing::WriteFileAt(named + "/bootstrapper.app/notes.txt", "the user's");
    const QString link = QDir(LogFolder()).filePath("updateLinked");
    ASSERT_TRUE(QFile::link(target, link));
    const Testing::TreeSnapshot targetBefore = Testing::SnapshotTree(target);
    const Testing::TreeSnapshot namedBefore = Testing::SnapshotTree(named);

    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
    const QString folder = UpdateFolder();
    EXPECT_EQ(Testing::ModeOf(folder), "700");
    EXPECT_EQ(Testing::ReadFile(folder + "/" + executableInBundle), Script());
    EXPECT_EQ(checker->InstallUpdate({"A"}, true), ExecutionStatus::Success);
    checker.reset();

    EXPECT_EQ(UpdateFolders(), QStringList());
    EXPECT_EQ(Testing::SnapshotTree(named), namedBefore);
    EXPECT_EQ(Testing::SnapshotTree(target), targetBefore);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// No folder for the update can be made: nothing is downloaded.
TEST_F(ProductUpdateDownloadTest, FailsWithoutADownloadWhereNoFolderCanBeMade)
{
    PublishUpdate(Bundle());
    const Testing::ReadOnlyFolder guard(LogFolder());
    if (!guard.IsReadOnly()) {
        GTEST_SKIP() << "no folder can be made read-only here";
    }
    const qsizetype mark = Mark();

    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Fail});

    EXPECT_EQ(Gets(archivePath), 0);
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains(QString("<ProductUpdateChecker::DownloadUpdate> No folder for the update can be made "
                                      "in '%1'.")
                                  .arg(LogFolder())));
}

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

// An archive whose transfer breaks its bounds is cut off and fails before
// anything is verified or unpacked; one within them installs.
struct ArchiveBoundsCase {
    const char* name;
    qint64 padding;           // bytes served beyond the listed archive
    Testing::HttpFault fault; // how the server sends it
    bool withFault;
    QString cutOffLine;       // how the download layer's line starts, "{limit}" for the limit; empty: not cut off
};

class ArchiveBoundsTest : public ProductUpdateDownloadTest,
                          public ::testing::WithParamInterface<ArchiveBoundsCase> {};

TEST_P(ArchiveBoundsTest, IsCutOffAtItsBound)
{
    const ArchiveBoundsCase& bounds = GetParam();
    const QByteArray archive = ArchiveOf(Bundle());
    // The listed size and checksum are those of the real archive; what the
    // server sends may be longer.
    PublishUpdate(archive, Sha256(archive), {}, archive.size());
    server.Serve(archivePath, archive + QByteArray(bounds.padding, 'x'));
    if (bounds.withFault) {
        server.AddFault(archivePath, bounds.fault.ForMethod("GET"));
    }
    // A slow server gets one second to send a kilobyte.
    checker->SetUpdateDownloadPace(1024, 1000);
    const qsizetype mark = Mark();

    const Statuses statuses = Download();
    server.ClearFaults();

    const QStringList errors = LevelSince(mark, "ERROR");
    if (bounds.cutOffLine.isEmpty()) {
        EXPECT_EQ(statuses, Statuses{ExecutionStatus::Success}) << errors.join('\n').toStdString();
        EXPECT_TRUE(Testing::IsPresent(UpdateFolder() + "/" + executableInBundle));
        return;
    }
    EXPECT_EQ(statuses, Statuses{ExecutionStatus::Fail});
    const QString limit = QString::number(archive.size() + 64 * 1024);
    const QString cutOff = "MESSAGE " + QString(bounds.cutOffLine).replace("{limit}", limit);
    const QStringList lines = LinesSince(mark);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(cutOff); }))
        << cutOff.toStdString() << "\n" << lines.join('\n').toStdString();
    EXPECT_EQ(errors.filter("bootstrapper's archive was not downloaded").size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.filter("checksum is invalid").isEmpty()) << "nothing is verified";
    EXPECT_TRUE(Testing::FilesNamed(LogFolder(), archiveName).isEmpty());
    EXPECT_TRUE(Testing::FilesNamed(LogFolder(), QString(archiveName) + ".part").isEmpty());
    EXPECT_FALSE(Testing::IsPresent(UpdateFolder() + "/" + executableInBundle));
    EXPECT_EQ(checker->InstallUpdate({}, true), ExecutionStatus::Fail);
    EXPECT_FALSE(Testing::IsPresent(Marker()));
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, ArchiveBoundsTest,
    ::testing::Values(
        ArchiveBoundsCase{"AsListed", 0, {}, false, {}},
        ArchiveBoundsCase{"AnnouncedLongerThanListed", 8 * 1024 * 1024, {}, false,
                          "Download manager: the file is longer than the [{limit}] bytes allowed, the transfer is cut off"},
        ArchiveBoundsCase{"StreamedLongerThanListed", 8 * 1024 * 1024,
                          Testing::HttpFault::Make(Testing::HttpFault::Kind::NoContentLength), true,
                          "Download manager: the file is longer than the [{limit}] bytes allowed, the transfer is cut off"},
        ArchiveBoundsCase{"Dripping", 0, Testing::HttpFault::Make(Testing::HttpFault::Kind::Drip, 1, 200), true,
                          "Download manager: less than [1024] bytes in [1000] ms, the transfer is cut off at"}),
    [](const ::testing::TestParamInfo<ArchiveBoundsCase>& info) { return std::string(info.param.name); });

} // namespace

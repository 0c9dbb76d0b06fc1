// Where the update check puts what it downloads: private folders that go
// with the checker, and nothing outside them whatever the manifests name.
#include "tests/installclient/update/update_check_fixture.h"

#include "installclient/update/update_folders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using Testing::CheckOutcome;
using Testing::TestReference;
using Testing::TestServedManifest;

namespace {

class UpdateFoldersTest : public Testing::UpdateCheckTest {};

TEST_F(UpdateFoldersTest, ChannelFoldersArePrivateAndGoWithTheChecker)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0"), Offered("2.0", "de-de")});
    const TestServedManifest first = PublishChannel("/first.json", {Entry("2.0", package)});
    const TestServedManifest second = PublishChannel("/second.json", {Entry("2.0", package)});
    InstallProduct("english", "1.0", {ChannelInclude(first)});
    InstallProduct("german", "1.0", {ChannelInclude(second)}, "de-de");

    ASSERT_EQ(RunCheck().status, ExecutionStatus::Success);

    const QStringList folders = Testing::ChannelFolders(LogFolder());
    ASSERT_EQ(folders.size(), 2);
    for (const QString& folder : folders) {
        EXPECT_EQ(Testing::ModeOf(folder), "700") << folder.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + "/channel.json"));
    }
    checker.reset();
    for (const QString& folder : folders) {
        EXPECT_FALSE(Testing::IsPresent(folder)) << folder.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(logPath)) << "the log folder itself stays";
}

TEST_F(UpdateFoldersTest, LogFolderOthersCanWriteIsNotUsed)
{
    QFile::setPermissions(LogFolder(), QFileDevice::Permissions(0x7777));
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_EQ(outcome.result.size(), 1);
    EXPECT_TRUE(Testing::ChannelFolders(LogFolder()).isEmpty());
    const QString privateFolder = LogFolder() + "." + QString::number(geteuid());
    EXPECT_EQ(Testing::ModeOf(privateFolder), "700");
    const QStringList folders = Testing::ChannelFolders(privateFolder);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(Testing::ModeOf(folders.first()), "700");
    checker.reset();
    EXPECT_FALSE(Testing::IsPresent(privateFolder));
}

struct ClimbCase {
    const char* name;
    // Which name of the chain climbs out: the channel include's, its
    // signature's, the channel's package entry's, or the bootstrapper
    // archive's.
    enum Where { ChannelName, ChannelSignatureName, PackageName, ArchiveName } where;
    QStringList fetched;
    bool update;
    // The error line that refuses the manifest with the climbing name.
    QString refusal;
};

class ClimbingNameTest : public Testing::UpdateCheckTest, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(ClimbingNameTest, WritesNothingOutsideTheChannelFolders)
{
    const ClimbCase& c = GetParam();
    TestServedManifest package;
    if (c.where == ClimbCase::ArchiveName) {
        const QByteArray text = Testing::PackageManifestText(
            packageId, "2.0", {Offered("2.0")},
            {Testing::BootstrapperInclude({"../../escape.zip", server.Url("/escape.zip"), {}})});
        package = site.Publish("/packages/2.0.json", text);
    } else {
        package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    }
    TestReference entry = Entry("2.0", package);
    if (c.where == ClimbCase::PackageName) {
        entry.fileName = "../escape.json";
        entry.signatureFileName = "../escape.json.sig";
    }
    const TestServedManifest channel = PublishChannel("/channel.json", {entry});
    TestReference include = ChannelInclude(channel);
    if (c.where == ClimbCase::ChannelName) {
        include.fileName = "../../escape.json";
    } else if (c.where == ClimbCase::ChannelSignatureName) {
        include.signatureFileName = "../escape.json.sig";
    }
    if (c.where == ClimbCase::ChannelName || c.where == ClimbCase::ChannelSignatureName) {
        // The loader refuses the whole installed package manifest.
        const QString path = site.InstalledPackage("installed", packageId, "1.0", {Offered("1.0")}, {include});
        InstallUnread(path, Offered("1.0"));
    } else {
        InstallProduct("installed", "1.0", {include});
    }
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    // A manifest that came from the server and cannot be used fails the
    // check; an installed package refused before any fetch leaves nothing
    // to check.
    EXPECT_EQ(outcome.status, c.fetched.isEmpty() ? ExecutionStatus::Success : ExecutionStatus::Fail);
    EXPECT_EQ(outcome.result.size(), c.update ? 1 : 0);
    QStringList fetched;
    for (const Testing::HttpRequestRecord& request : server.Requests("GET")) {
        fetched << QString::fromUtf8(request.target);
    }
    fetched.sort();
    EXPECT_EQ(fetched, c.fetched) << "the downloads of one stage run side by side, so their order is not compared";
    // A climbing name resolved from a channel folder would land in the
    // temporary root that holds the log folder.
    EXPECT_TRUE(Testing::FilesNamed(temporaryRoot.Path(), "escape*").isEmpty());
    EXPECT_EQ(LevelSince(mark, "ERROR").filter(c.refusal).size(), 1) << "the manifest naming it is not used";
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClimbingNameTest,
    ::testing::Values(ClimbCase{"ChannelManifest", ClimbCase::ChannelName, {}, false, "Can't process package"},
                      ClimbCase{
                          "ChannelSignature", ClimbCase::ChannelSignatureName, {}, false, "Can't process package"},
                      ClimbCase{"PackageManifest",
                                ClimbCase::PackageName,
                                {"/channel.json", "/channel.json.sig"},
                                false,
                                "Channel manifest loading failed"},
                      ClimbCase{"BootstrapperArchive",
                                ClimbCase::ArchiveName,
                                {"/channel.json", "/channel.json.sig", "/packages/2.0.json", "/packages/2.0.json.sig"},
                                false,
                                "Package manifest loading failed"}),
    [](const ::testing::TestParamInfo<ClimbCase>& info) { return std::string(info.param.name); });

// A tmpfs of mode 0700 with room for a handful of files only, so that no
// folder can be made in it once they are taken.
class InodeStarvedFolder {
public:
    InodeStarvedFolder()
    {
        mounted = geteuid() == 0 && mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0,
                                          "size=256k,nr_inodes=4,mode=0700") == 0;
    }
    ~InodeStarvedFolder()
    {
        if (mounted) {
            umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
        }
    }
    InodeStarvedFolder(const InodeStarvedFolder&) = delete;
    InodeStarvedFolder& operator=(const InodeStarvedFolder&) = delete;

    bool IsMounted() const { return mounted; }
    QString Path() const { return folder.path(); }

    // Takes every inode left.
    void Starve() const
    {
        for (int i = 0; QFile(QString("%1/filler%2").arg(folder.path()).arg(i)).open(QIODevice::WriteOnly); ++i) {
        }
    }

private:
    QTemporaryDir folder;
    bool mounted = false;
};

TEST_F(UpdateFoldersTest, ChannelWhoseFolderCannotBeMadeIsSkipped)
{
    InodeStarvedFolder starved;
    if (!starved.IsMounted()) {
        GTEST_SKIP() << "needs root and a system that lets this process mount a tmpfs";
    }
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    Core::Log::CloseLogFile(false);
    logPath = starved.Path() + "/main.log";
    ASSERT_FALSE(Core::Log::OpenLogFile(logPath, false, false));
    starved.Starve();

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_TRUE(outcome.result.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty()) << "nothing is fetched into the current folder instead";
    EXPECT_EQ(Logged()
                  .filter("<ProductUpdateChecker::Start> Can't create a folder for channel manifest '" + channel.url +
                          "' of product 'zolva.product,v=1.0', skipping it.")
                  .size(),
              1);
    Core::Log::CloseLogFile(false);
}

// What a run killed before it could delete its folders left in the base,
// beside what must stay: the folder of a run that still lives, entries of
// other names, modes or kinds. Only the first kind goes.
TEST(UpdateFolderLeftovers, OnlyFoldersNoLiveRunHoldsGo)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.filePath("logs");
    ASSERT_TRUE(QDir().mkpath(base));
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto make = [&base](const QString& name, QFileDevice::Permissions mode) {
        const QString folder = QDir(base).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder + "/inner"));
        QFile file(folder + "/inner/manifest.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFile::setPermissions(folder, mode));
        return folder;
    };
    const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString leftFetch = make("fetchedAb12Cd", privateMode);
    const QString leftChannel = make("channelxyz789", privateMode);
    const QString leftUpdate = make("updateQw12Er", privateMode);
    const QStringList staying = {make("fetchedAb12", privateMode), make("notes", privateMode),
                                 make("fetchedOpen00", privateMode | QFileDevice::ReadOther | QFileDevice::ExeOther)};
    const QString target = make("target", privateMode);
    ASSERT_TRUE(QFile::link(target, QDir(base).filePath("fetchedLink00")));

    InstallClient::UpdateFolders live;
    ASSERT_EQ(live.UseBase(base), base);
    const QString liveFolder = live.NewFolder("fetched");
    ASSERT_FALSE(liveFolder.isEmpty());
    live.Keep(liveFolder);

    // `live` looked when it chose the base: the leftovers went then.
    EXPECT_FALSE(QFileInfo::exists(leftFetch));
    EXPECT_FALSE(QFileInfo::exists(leftChannel));
    EXPECT_FALSE(QFileInfo::exists(leftUpdate));
    for (const QString& folder : staying) {
        EXPECT_TRUE(QFileInfo::exists(folder + "/inner/manifest.json")) << folder.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(target + "/inner/manifest.json"));
    EXPECT_TRUE(QFileInfo(QDir(base).filePath("fetchedLink00")).isSymLink());

    // A later run's look leaves the live run's folder alone.
    EXPECT_EQ(InstallClient::UpdateFolders::RemoveLeftovers(base), QStringList());
    EXPECT_TRUE(QFileInfo(liveFolder).isDir());
    EXPECT_EQ(Testing::ModeOf(liveFolder), "700");
}

// A folder is made and then locked: while a run makes one (it holds the
// base shared), no look for leftovers takes place, so the new folder is
// never taken for one in the instant before its lock.
TEST(UpdateFolderLeftovers, NoneGoWhileARunMakesAFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString left = base.filePath("fetchedAAAAAA");
    ASSERT_TRUE(QDir().mkdir(left));
    ASSERT_TRUE(QFile::setPermissions(left, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const int maker = ::open(QFile::encodeName(base.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(maker, 0);
    ASSERT_EQ(::flock(maker, LOCK_SH), 0);

    EXPECT_EQ(InstallClient::UpdateFolders::RemoveLeftovers(base.path()), QStringList());
    EXPECT_TRUE(QFileInfo(left).isDir());

    ::close(maker);
    EXPECT_EQ(InstallClient::UpdateFolders::RemoveLeftovers(base.path()), QStringList{left});
    EXPECT_FALSE(QFileInfo::exists(left));
}

// With a log-folder prefix each run logs into a folder of its own named by
// its start; a killed run's leftovers lie in that folder, beside the next
// run's. They go when the next run's base is such a folder too, and only
// from private folders of that kind; the logs beside them stay.
TEST(UpdateFolderLeftovers, ThoseOfEarlierRunFoldersGoFromRunFoldersBeside)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString prefix = scratch.filePath("installer");
    ASSERT_TRUE(QDir().mkpath(prefix));
    ASSERT_TRUE(QFile::setPermissions(prefix, privateMode));
    // A run folder beside the base holding a log and a leftover.
    const auto runFolder = [&](const QString& name, QFileDevice::Permissions mode) {
        const QString folder = QDir(prefix).filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder + "/fetchedAb12Cd/inner"));
        EXPECT_TRUE(QFile::setPermissions(folder + "/fetchedAb12Cd", privateMode));
        QFile log(folder + "/installer.log");
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFile::setPermissions(folder, mode));
        return folder + "/fetchedAb12Cd";
    };
    const QString earlier = runFolder("2026.12.20.09.59.01.250", privateMode);
    const QStringList staying = {
        runFolder("2026.12.20.09.59.02.500", privateMode | QFileDevice::WriteOther | QFileDevice::ExeOther),
        runFolder("notes", privateMode), runFolder("2026.12.20.09.59", privateMode)};

    // A base of another name is no run folder: nothing beside it is looked at.
    const QString other = QDir(prefix).filePath("chosen");
    ASSERT_TRUE(QDir().mkdir(other));
    ASSERT_TRUE(QFile::setPermissions(other, privateMode));
    EXPECT_EQ(InstallClient::UpdateFolders::RemoveLeftoversOfEarlierRunFolders(other), QStringList());
    EXPECT_TRUE(QFileInfo(earlier).isDir());

    const QString current = QDir(prefix).filePath("2026.12.20.10.00.00.000");
    ASSERT_TRUE(QDir().mkdir(current));
    ASSERT_TRUE(QFile::setPermissions(current, privateMode));
    InstallClient::UpdateFolders folders;
    ASSERT_EQ(folders.UseBase(current), current);

    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(earlier).absolutePath() + "/installer.log")) << "the logs stay";
    for (const QString& folder : staying) {
        EXPECT_TRUE(QFileInfo(folder + "/inner").isDir()) << folder.toStdString();
    }
}

} // namespace

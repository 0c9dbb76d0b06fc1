// Root installs with a download cache that another user owns (as after
// "sudo installer --download-cache ~/cache"). An install that fails puts
// nothing of root's in that folder for good: what it fetched there goes
// when it ends, and the user's own files stay as they were and theirs.
// Once the fault is gone the same install completes from that cache.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace download_cache_of_another_user_test {
namespace {

using namespace OfflineProduct;

constexpr unsigned cacheOwner = 47032;

class DownloadCacheOfAnotherUserFixture : public ::testing::Test {
protected:
    DownloadCacheOfAnotherUserFixture()
    {
        ServePackageFolder(server, package);
        RemovePayloadsFromPackage(package);
    }

    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "the case is root's";
        }
        ASSERT_TRUE(QDir().mkpath(cache + "/notes"));
        WriteFileAt(cache + "/core.zip", "the user's own archive");
        WriteFileAt(cache + "/notes/todo.txt", "the user's notes");
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(cacheOwner), cache}), 0);
    }

    QStringList Arguments(const QString& action) const
    {
        return runs.ActionArguments(action, productId, productVersion, action == "install" ? installDir : "") +
               QStringList{"--download-cache", cache};
    }

    SilentRunResult Act(const QString& action) const { return runs.Run(Arguments(action)); }

    // A run killed outright at its first write of `file` in the cache.
    SilentRunResult KilledAtItsWriteOf(const QStringList& arguments, const QString& file) const
    {
        QProcessEnvironment killed = runs.Environment();
        killed.insert("LD_PRELOAD", killed.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        killed.insert("ZOLVA_FAULT_PATH", QDir(cache).filePath(file));
        killed.insert("ZOLVA_FAULT_KILL_AT", "1");
        return runs.Run(arguments, killed);
    }

    // The install completes from the cache, and its removal leaves the cache
    // as `before` and wholly its user's.
    void ExpectInstallAndRemovalLeaveTheCacheAs(const TreeSnapshot& before) const
    {
        const SilentRunResult install = Act("install");
        ASSERT_EQ(install.exitCode, 0) << Described(install);
        EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(install);
        const SilentRunResult remove = Act("remove");
        EXPECT_EQ(remove.exitCode, 0) << Described(remove);
        EXPECT_EQ(SnapshotTree(cache), before) << Described(remove);
        EXPECT_EQ(NotOwnedBy(cache, cacheOwner), QStringList()) << Described(remove);
    }

    // The address the server answers for a payload.
    QByteArray Route(const QString& componentId, const QString& fileName) const
    {
        const QString payload = package.PayloadPath(componentId, fileName);
        return ("/package/" + QDir(package.PackageFolder()).relativeFilePath(payload)).toUtf8();
    }

public:
    // Ctrl-C while a payload is still on its way: the server holds it back
    // once the first bytes went out.
    SilentRunResult CancelledWhileDownloading()
    {
        const QByteArray docs = Route(docsId, "docs.tgz");
        server.AddFault(docs, HttpFault::Make(HttpFault::Kind::StallAfter, 10, 0));
        runs.RunInOwnProcessGroup();
        QString logs;
        const std::unique_ptr<QProcess> installer = runs.Start(Arguments("install"), logs);
        const bool asked = WaitUntil(
            [&] {
                for (const HttpRequestRecord& request : server.Requests()) {
                    if (request.target == docs) {
                        return true;
                    }
                }
                return installer->state() == QProcess::NotRunning;
            },
            120000);
        EXPECT_TRUE(asked) << "the payload was never asked for";
        EXPECT_EQ(::kill(-static_cast<pid_t>(installer->processId()), SIGINT), 0);
        EXPECT_TRUE(WaitUntil([&] { return InstallerLogTexts({logs}).join('\n').contains("Signal 2 received"); },
                              120000))
            << "the installer took no note of the signal";
        server.ReleaseStalls();
        return SilentInstallerRuns::Finish(*installer, logs);
    }

    // Everything arrived; the core's program fails and the install is
    // rolled back.
    SilentRunResult RolledBack()
    {
        WriteFileAt(fault, "fail");
        return Act("install");
    }

protected:

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    QTemporaryDir markers;
    const QString fault = markers.filePath("fail");
    HttpTestServer server;
    TestPackage package{
        WithCorePostInstallProgram(server.Url(""), "after.sh", ("test -e '" + fault + "' && exit 3\nexit 0\n").toUtf8())};
    SilentInstallerRuns runs{package};
    const QString installDir = QDir(package.Root()).filePath("install");
    const QString cache = QDir(package.Root()).filePath("users-cache");
};

struct FailedInstall {
    const char* name;
    // Runs the install that does not complete.
    std::function<SilentRunResult(DownloadCacheOfAnotherUserFixture& test)> run;
};

class DownloadCacheOfAnotherUser : public DownloadCacheOfAnotherUserFixture,
                                   public ::testing::WithParamInterface<FailedInstall> {};

TEST_P(DownloadCacheOfAnotherUser, AFailedInstallLeavesNothingOfRootsThere)
{
    const TreeSnapshot before = SnapshotTree(cache);

    const SilentRunResult failed = GetParam().run(*this);
    ASSERT_NE(failed.exitCode, 0) << Described(failed);
    EXPECT_EQ(Installed(), QStringList()) << Described(failed);
    EXPECT_EQ(SnapshotTree(cache), before) << Described(failed);
    EXPECT_EQ(NotOwnedBy(cache, cacheOwner), QStringList()) << Described(failed);

    server.ClearFaults();
    ServePackageFolder(server, package);
    QFile::remove(fault);
    ExpectInstallAndRemovalLeaveTheCacheAs(before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DownloadCacheOfAnotherUser,
    ::testing::Values(FailedInstall{"CancelledWhileDownloading",
                                    [](DownloadCacheOfAnotherUserFixture& test) { return test.CancelledWhileDownloading(); }},
                      FailedInstall{"RolledBack", [](DownloadCacheOfAnotherUserFixture& test) { return test.RolledBack(); }}),
    [](const ::testing::TestParamInfo<FailedInstall>& info) { return std::string(info.param.name); });

// A modification that adds the optional component is killed outright while
// it downloads into the cache: it has no end that could take back its
// folders there. The next run, of whatever kind, takes them before it does
// anything else, even a second install refused at once, so the cache is as
// the install left it; once the fault is gone the same modification
// completes from it.
class DownloadCacheOfAnotherUserAfterAKill : public DownloadCacheOfAnotherUserFixture,
                                             public ::testing::WithParamInterface<const char*> {};

TEST_P(DownloadCacheOfAnotherUserAfterAKill, TheNextRunOfAnyKindTakesWhatTheKilledRunLeftThere)
{
    ASSERT_EQ(Act("install").exitCode, 0);
    const TreeSnapshot installed = SnapshotTree(cache);
    const QStringList everything{coreId, docsId, pluginsId, samplesId};
    const QStringList modify = Arguments("modify") + QStringList{"--components", everything.join(':')};
    const SilentRunResult cut = KilledAtItsWriteOf(modify, samplesId + ",v=1.0/samples.zip");
    ASSERT_TRUE(cut.crashed) << Described(cut);
    ASSERT_NE(SnapshotTree(cache), installed) << "the killed run left nothing: " << Described(cut);

    const QString action = QString::fromUtf8(GetParam());
    QStringList next = Arguments(action);
    if (action == "downloadonly") {
        next = runs.ActionArguments(action, productId, productVersion) +
               QStringList{"--package-path", package.PackageFolder(), "--download-cache",
                           QDir(package.Root()).filePath("download-only")};
    }
    const SilentRunResult run = runs.Run(next);
    ASSERT_FALSE(run.crashed) << Described(run);
    if (action == "install") {
        EXPECT_EQ(run.exitCode, 1) << "the product is installed: " << Described(run);
    }
    EXPECT_EQ(SnapshotTree(cache), installed) << Described(run);

    const SilentRunResult again = runs.Run(modify);
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames(everything)) << Described(again);
}

INSTANTIATE_TEST_SUITE_P(Runs, DownloadCacheOfAnotherUserAfterAKill,
                         ::testing::Values("repair", "downloadonly", "modify", "install"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The install is killed outright while it downloads into the cache. A
// command refused at once (a repair, a modification or a removal of the
// product that is not installed) takes what the killed run left there all
// the same; then the install completes and its removal leaves the cache as
// it was.
class DownloadCacheOfAnotherUserAfterAKilledInstall : public DownloadCacheOfAnotherUserFixture,
                                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(DownloadCacheOfAnotherUserAfterAKilledInstall, ARefusedRunTakesWhatTheKilledRunLeftThere)
{
    const TreeSnapshot before = SnapshotTree(cache);
    const SilentRunResult cut = KilledAtItsWriteOf(Arguments("install"), docsId + ",v=1.0/docs.tgz");
    ASSERT_TRUE(cut.crashed) << Described(cut);
    ASSERT_NE(SnapshotTree(cache), before) << "the killed run left nothing: " << Described(cut);

    const SilentRunResult refused = Act(QString::fromUtf8(GetParam()));
    ASSERT_FALSE(refused.crashed) << Described(refused);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    EXPECT_EQ(SnapshotTree(cache), before) << Described(refused);
    EXPECT_EQ(NotOwnedBy(cache, cacheOwner), QStringList()) << Described(refused);

    ExpectInstallAndRemovalLeaveTheCacheAs(before);
}

INSTANTIATE_TEST_SUITE_P(Runs, DownloadCacheOfAnotherUserAfterAKilledInstall,
                         ::testing::Values("repair", "modify", "remove"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace download_cache_of_another_user_test
} // namespace ZolvaInstaller::Testing

// Starting a downloaded update's bootstrapper: its command line, the
// installer lock while it runs, its exit code, and the checks that keep an
// unverified bootstrapper from starting.
#include "core/commandline/handed_over_options.h"
#include "tests/installclient/update/update_launch_fixture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using Testing::TestBundle;
using Statuses = QList<ExecutionStatus>;

namespace {

struct SyncRun {
    const char* name;
    QString language;
    const char* exitCode;
    bool withLock;
    ExecutionStatus expected;
};

class SyncInstallTest : public Testing::UpdateLaunchTest, public ::testing::WithParamInterface<SyncRun> {};

TEST_P(SyncInstallTest, RunsTheBootstrapperWithTheUpdateOptions)
{
    const SyncRun& c = GetParam();
    if (c.withLock) {
        UseLock();
    }
    PublishUpdate(Bundle(), c.language);
    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
    Testing::EnvironmentOverride exitCode("EXIT_CODE", c.exitCode);
    const qsizetype mark = Mark();

    EXPECT_EQ(checker->InstallUpdate({"--alpha=one two", "B"}, true), c.expected);

    QStringList expected{
        "--alpha=one two", "B", "--product-id", "zolva.product", "--product-ver", Core::Version("2.0").ToString()};
    if (!c.language.isEmpty()) {
        expected << "--product-lang" << c.language;
    }
    EXPECT_EQ(MarkerLines(), expected);
    // The bootstrapper could take the installer lock only if it was lent;
    // afterwards the installer holds it again.
    EXPECT_EQ(LockSeen(), c.withLock ? "free" : "held");
    EXPECT_FALSE(LockFree());
    EXPECT_TRUE(LinesSince(mark).contains(
        QString("MESSAGE <ProductUpdateChecker::InstallUpdate> finished with the result %1").arg(c.exitCode)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SyncInstallTest,
    ::testing::Values(SyncRun{"SucceedsWithLanguage", "de-de", "0", true, ExecutionStatus::Success},
                      SyncRun{"FailsOnExitCodeThree", "de-de", "3", true, ExecutionStatus::Fail},
                      SyncRun{"NoLanguageNoLanguageOption", {}, "0", true, ExecutionStatus::Success},
                      SyncRun{"NoLockNothingReleased", {}, "0", false, ExecutionStatus::Success}),
    [](const ::testing::TestParamInfo<SyncRun>& info) { return std::string(info.param.name); });

class UpdateProxyLaunchTest : public Testing::UpdateLaunchTest {
protected:
    // What the bootstrapper was handed, read from its copy of the handover.
    Core::CommandLine::HandedOverOptions Handed() const
    {
        Core::CommandLine::HandedOverOptions handed;
        EXPECT_TRUE(Core::CommandLine::HandedOverOptions::Read(Marker() + ".handed", handed));
        QFile::remove(Marker() + ".handed");
        return handed;
    }
};

// The bootstrapper's command line, which every local user can read, never
// holds the proxy: the bootstrapper gets it as it was given in a private
// file named by "--update-handover". Waited for, the file goes once the
// bootstrapper ended; detached, it is left for the bootstrapper to take.
TEST_F(UpdateProxyLaunchTest, TheProxyIsHandedOverNotListed)
{
    PublishUpdate(Bundle(), {});
    Testing::EnvironmentOverride exitCode("EXIT_CODE", "0");
    const QStringList forms[] = {{"--proxy", "corp/alice:pw9@h:1"},
                                 {"--proxy", "http://corp/alice:pw9@h:1"},
                                 {"--proxy", "http://u://pw9@h:1"},
                                 {"--PROXY=http://corp/alice:pw9@h:1"}};
    for (const bool syncMode : {true, false}) {
        for (const QStringList& proxy : forms) {
            SCOPED_TRACE((syncMode ? "sync " : "detached ") + proxy.join(' ').toStdString());
            QFile::remove(Marker());
            ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
            const qsizetype mark = Mark();
            EXPECT_EQ(checker->InstallUpdate(QStringList{"--silent"} + proxy, syncMode), ExecutionStatus::Success);
            ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::IsPresent(Marker()); }, 30000));

            const QStringList listed = MarkerLines();
            EXPECT_TRUE(listed.filter("pw9").isEmpty()) << listed.join(' ').toStdString();
            EXPECT_TRUE(listed.filter("proxy", Qt::CaseInsensitive).isEmpty()) << listed.join(' ').toStdString();
            const QStringList handovers = listed.filter(QRegularExpression("^--update-handover="));
            ASSERT_EQ(handovers.size(), 1) << listed.join(' ').toStdString();
            EXPECT_EQ(listed.first(), "--silent");
            const QString path = handovers.first().section('=', 1);
            EXPECT_EQ(Handed().arguments, QStringList{"--proxy=" + proxy.join('=').section('=', 1)})
                << "handed over unchanged";
            EXPECT_EQ(Testing::IsPresent(path), !syncMode);
            Core::CommandLine::HandedOverOptions::Remove(path);

            const QStringList lines = LinesSince(mark);
            ASSERT_FALSE(lines.filter("launching").isEmpty());
            EXPECT_TRUE(lines.filter("pw9").isEmpty()) << lines.join('\n').toStdString();
        }
    }
}

// A bootstrapper that cannot be run (its interpreter is missing) leaves no
// handover behind, waited for or detached.
TEST_F(UpdateProxyLaunchTest, AHandoverOfABootstrapperThatDoesNotRunIsRemoved)
{
    UseLock();
    interpreter = scratch.Join("no-such-shell");
    PublishUpdate(Bundle(), {});
    const Testing::TempTree temporary;
    Testing::EnvironmentOverride temporaryFolder("TMPDIR", QFile::encodeName(temporary.Path()).constData());
    for (const bool syncMode : {true, false}) {
        SCOPED_TRACE(syncMode ? "sync" : "detached");
        ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
        const qsizetype mark = Mark();
        EXPECT_EQ(checker->InstallUpdate({"--proxy", "corp/alice:pw9@h:1"}, syncMode), ExecutionStatus::Fail);
        EXPECT_FALSE(LevelSince(mark, "ERROR").filter("failed to launch").isEmpty());
        EXPECT_FALSE(LinesSince(mark).filter("options are handed over in '" + temporary.Path()).isEmpty())
            << "the handover was written where this test looks";
        EXPECT_TRUE(QDir(temporary.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_FALSE(Testing::IsPresent(Marker()));
        EXPECT_FALSE(LockFree()) << "the lock is this installer's again";
    }
}

class AsyncInstallTest : public Testing::UpdateLaunchTest {};

TEST_F(AsyncInstallTest, StartsTheBootstrapperDetached)
{
    UseLock();
    PublishUpdate(Bundle(), "de-de");
    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
    const qsizetype mark = Mark();

    EXPECT_EQ(checker->InstallUpdate({"A"}, false), ExecutionStatus::Success);

    ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::IsPresent(Marker()); }, 30000));
    EXPECT_EQ(MarkerLines(), (QStringList{"A", "--product-id", "zolva.product", "--product-ver",
                                          Core::Version("2.0").ToString(), "--product-lang", "de-de"}));
    // The installer a bootstrapper starts at once must not meet the lock of
    // the installer that started the update and is only ending.
    EXPECT_EQ(LockSeen(), "free") << "a detached bootstrapper is handed the lock";
    EXPECT_TRUE(LockFree()) << "and it is not taken back";
    EXPECT_TRUE(LinesSince(mark).contains(
        "MESSAGE <ProductUpdateChecker::InstallUpdate> successfully launched, now we should exit"));
}

// The bootstrapper that starts is the file whose checksum was checked, run
// from the descriptor the check read, never opened again by its path (where
// another file could lie by then): a script run so is named by its
// descriptor, not by its path in the update folder. So what the update
// unpacked (the bundle, megabytes in a real update) goes once the
// bootstrapper runs, waited for or detached, and the bootstrapper still runs
// to its end; the log folder keeps its log.
TEST_F(AsyncInstallTest, TheBootstrapperRunsFromTheCheckedFileAndItsFolderGoes)
{
    PublishUpdate(Bundle(), {});
    Testing::EnvironmentOverride exitCode("EXIT_CODE", "0");
    for (const bool syncMode : {true, false}) {
        SCOPED_TRACE(syncMode ? "sync" : "detached");
        QFile::remove(Marker());
        ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
        ASSERT_TRUE(Testing::IsPresent(UpdateFolder() + "/" + executableInBundle));
        EXPECT_EQ(checker->InstallUpdate({"A"}, syncMode), ExecutionStatus::Success);
        EXPECT_EQ(UpdateFolders(), QStringList());
        ASSERT_TRUE(Testing::WaitUntil([&] { return Testing::IsPresent(Marker()); }, 30000));
        EXPECT_EQ(MarkerLines().first(), "A") << "the bootstrapper ran to its end";
        const QString name = QString::fromUtf8(Testing::ReadFile(Marker() + ".name")).trimmed();
        EXPECT_TRUE(name.startsWith("/dev/fd/") || name.startsWith("/proc/self/fd/")) << name.toStdString();
        EXPECT_FALSE(name.contains(executableInBundle)) << name.toStdString();
        EXPECT_TRUE(Testing::IsPresent(LogFolder() + "/main.log"));
    }
}

// A bootstrapper that cannot run leaves nothing of its bundle either, and
// neither does an update that was downloaded and never started once the run
// ends.
TEST_F(AsyncInstallTest, WhatTheUpdateUnpackedGoesWhenItNeverRuns)
{
    interpreter = scratch.Join("no-such-shell");
    PublishUpdate(Bundle(), {});
    for (const bool syncMode : {true, false}) {
        SCOPED_TRACE(syncMode ? "sync" : "detached");
        ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
        EXPECT_EQ(checker->InstallUpdate({"A"}, syncMode), ExecutionStatus::Fail);
        EXPECT_EQ(UpdateFolders(), QStringList());
    }

    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
    ASSERT_TRUE(Testing::IsPresent(UpdateFolder() + "/" + executableInBundle));
    checker.reset();
    EXPECT_EQ(UpdateFolders(), QStringList());
    EXPECT_TRUE(Testing::IsPresent(LogFolder() + "/main.log"));
}

// Bundles whose bootstrapper must not start.
struct Unverified {
    const char* name;
    TestBundle bundle;
    bool changeExecutable;
    const char* reason; // the error line before the verdict, if any
};

class UnverifiedBootstrapperTest : public Testing::UpdateLaunchTest,
                                   public ::testing::WithParamInterface<Unverified> {};

TEST_P(UnverifiedBootstrapperTest, FailsAndStartsNothing)
{
    const Unverified& c = GetParam();
    UseLock();
    PublishUpdate(Bundle(c.bundle));
    ASSERT_EQ(Download(), Statuses{ExecutionStatus::Success});
    const QString executable = UpdateFolder() + "/" + executableInBundle;
    if (c.changeExecutable) {
        QByteArray changed = Testing::ReadFile(executable);
        changed[changed.size() - 1] = ' '; // the last line feed: the script would still run
        QFile file(executable);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(changed), changed.size());
    }
    const qsizetype mark = Mark();

    EXPECT_EQ(checker->InstallUpdate({"A"}, true), ExecutionStatus::Fail);

    EXPECT_FALSE(Testing::IsPresent(Marker()));
    EXPECT_FALSE(LockFree()) << "the lock was never lent";
    const QStringList errors = LevelSince(mark, "ERROR");
    EXPECT_TRUE(errors.filter(c.reason).size() == 1) << errors.join('\n').toStdString();
    if (c.bundle.signManifest) {
        EXPECT_TRUE(errors.contains(
            QString("<ProductUpdateChecker::InstallUpdate> bootstrapper's executable checksum is invalid: '%1'.")
                .arg(QFileInfo(executable).absoluteFilePath())));
    }
    EXPECT_EQ(UpdateFolders(), QStringList()) << "nothing of the refused bundle stays";
    EXPECT_EQ(Download(), Statuses{ExecutionStatus::Success}) << "a failed start ends the update";
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, UnverifiedBootstrapperTest,
    ::testing::Values(
        Unverified{"ExecutableChangedByOneByte", {}, true, "<ProductUpdateChecker::InstallUpdate> bootstrapper's "},
        Unverified{"UnsignedManifest",
                   {false, TestBundle::Listing::WithChecksum},
                   false,
                   "<ProductUpdateChecker::InstallUpdate> failed to load bootstrapper manifest: "},
        Unverified{"ManifestWithoutTheExecutable",
                   {true, TestBundle::Listing::Missing},
                   false,
                   "<ProductUpdateChecker::InstallUpdate> the bootstrapper manifest has no payload 'bootstrapper'."},
        Unverified{"ExecutableListedWithoutChecksum",
                   {true, TestBundle::Listing::WithoutChecksum},
                   false,
                   "<ProductUpdateChecker::InstallUpdate> the bootstrapper manifest lists no checksum for "
                   "'bootstrapper'."}),
    [](const ::testing::TestParamInfo<Unverified>& info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks how a process learns which user it runs as and where its own program lies. The user tests
 * change USER and compare the answers with the password database; USER belongs to the whole
 * process, so the earlier value is written back at the end. The path tests go from fixed example
 * paths to this running test program, and then to a separate probe program that sits inside a real
 * bundle.
 */
#include "core/platform/bundle_paths.h"
#include "core/utils/user_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;

TEST(UserIdentity, UserNameComesFromUserOrFallsBack)
{
    const QByteArray previous = qgetenv("USER");
    qputenv("USER", "alice");
    EXPECT_EQ(Utils::GetCurrentUserName(), "alice");
    EXPECT_EQ(Utils::GetCurrentUser(), "alice");
    // Without USER the account of the process names the user, as the
    // password database has it.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const QString accountName = QString::fromLocal8Bit(account->pw_name);
    // An empty USER counts as none: here and after qunsetenv the name comes from the account.
    qputenv("USER", "");
    EXPECT_EQ(Utils::GetCurrentUserName(), accountName);
    qunsetenv("USER");
    EXPECT_EQ(Utils::GetCurrentUserName(), accountName);
    EXPECT_NE(accountName, "unknown_user");
    qputenv("USER", previous);
}

TEST(UserIdentity, AdminRightsFollowTheEffectiveUser)
{
    EXPECT_EQ(Utils::HasAdminRights(), geteuid() == 0);
    EXPECT_EQ(Utils::HasAdminRights(), geteuid() == 0);  // from the cache
}

TEST(BundlePaths, BundleShapedAndPlainLayouts)
{
    struct Case {
        const char* executable;
        const char* bundle;
    };
    // The bundle is the answer only for a program directly in Contents/MacOS of a folder ending in
    // .app. The third row lacks MacOS and the fourth lacks .app, so both give the program's own
    // folder.
    const Case cases[] = {
        {"/Applications/Example.app/Contents/MacOS/Example", "/Applications/Example.app"},
        {"/opt/zolva/bin/installer", "/opt/zolva/bin"},
        {"/opt/Example.app/Contents/bin/x", "/opt/Example.app/Contents/bin"},
        {"/opt/NotABundle/Contents/MacOS/x", "/opt/NotABundle/Contents/MacOS"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::BundlePathOfExecutable(c.executable), QString(c.bundle)) << c.executable;
    }
}

TEST(BundlePaths, RunningProgramIsFound)
{
    const QString executable = Platform::RunningExecutablePath();
    EXPECT_TRUE(QFileInfo(executable).isExecutable()) << executable.toStdString();
    EXPECT_EQ(executable, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The test program is in no bundle, so its folder stands for the bundle and the parent is the
    // startup path: /build/tests/t would give /build/tests and /build.
    EXPECT_EQ(Utils::ApplicationBundlePath(), QFileInfo(executable).absolutePath());
    EXPECT_EQ(Utils::ApplicationStartupPath(), QFileInfo(QFileInfo(executable).absolutePath()).absolutePath());
}

TEST(BundlePaths, ProgramInsideABundleFindsTheBundle)
{
    QProcess probe;
    probe.start(BUNDLE_PROBE_PROGRAM, QStringList());
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
    ASSERT_GE(lines.size(), 3);
    // Three steps up drop the program name, MacOS and Contents, which leaves the .app folder.
    // cleanPath works on the text alone, so a ".." after a file name does no harm.
    const QString bundle = QDir::cleanPath(QString(BUNDLE_PROBE_PROGRAM) + "/../../..");
    EXPECT_TRUE(bundle.endsWith("/ProbeApp.app"));
    EXPECT_EQ(lines[0], bundle) << "before the application object exists";
    EXPECT_EQ(lines[1], bundle);
    EXPECT_EQ(lines[2], QFileInfo(bundle).absolutePath());
}

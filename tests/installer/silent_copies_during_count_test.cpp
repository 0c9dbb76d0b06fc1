// The payloads a silent install copies from its package into the download
// cache are copied while the free disk space is counted, as files without
// names: an install names and uses them, a refused check or a copy that finds
// its volume full leaves no copy behind, and the refusal names the volume;
// Ctrl-C during a copy calls it off instead of waiting for its end.
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace silent_copies_during_count_test {
namespace {

using namespace OfflineProduct;

const QStringList payloadNames = {"core.zip", "docs.tgz", "plugins.cup"};

// No size declared: the archives are counted, which is when the copies are
// made. With `largeCore` the core's archive holds 64 KiB that do not
// compress.
TestPackageDescription Product(bool largeCore)
{
    if (!largeCore) {
        return Description("http://127.0.0.1:9");
    }
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator generator(110);
    for (char& byte : noise) {
        byte = char(generator.bounded(256));
    }
    return Description("http://127.0.0.1:9", {{coreId, {TestFile{"data/noise.bin", noise}}}});
}

class SilentCopiesDuringTheCount : public ::testing::Test {
protected:
    explicit SilentCopiesDuringTheCount(bool largeCore = false) : package(Product(largeCore)), runs(package) {}

    SilentRunResult Install(const QString& folder, const QStringList& extra = {}) const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, folder) + extra);
    }

    // Every file named like a payload outside the package folder.
    QStringList CopiesBelow(const QString& folder) const
    {
        QStringList found;
        QDirIterator files(folder, payloadNames, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!file.startsWith(package.PackageFolder() + '/')) {
                found << file;
            }
        }
        return found;
    }

    static QString Log(const SilentRunResult& run) { return QString::fromUtf8(ReadFile(run.mainLog)); }

    static std::string Describe(const SilentRunResult& run)
    {
        return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
                "\nlog: " + run.mainLog)
            .toStdString();
    }

    TestPackage package;
    SilentInstallerRuns runs;
};

class SilentCopiesOfALargeCore : public SilentCopiesDuringTheCount {
protected:
    SilentCopiesOfALargeCore() : SilentCopiesDuringTheCount(true) {}
};

TEST_F(SilentCopiesDuringTheCount, AnInstallNamesTheCopiesMadeDuringTheCount)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    const SilentRunResult run = Install(installDir);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const QString log = Log(run);
    EXPECT_EQ(log.count(QRegularExpression("<PayloadCopiesAhead> '[^']*' takes the copy of '[^']*' made during the "
                                           "count")),
              payloadNames.size())
        << Describe(run);
    EXPECT_TRUE(log.contains(QRegularExpression("held already by copies made during the count"))) << Describe(run);
    const QStringList copies = CopiesBelow(package.Root());
    ASSERT_EQ(copies.size(), payloadNames.size()) << copies.join(' ').toStdString();
    for (const QString& copy : copies) {
        const QString name = QFileInfo(copy).fileName();
        const QString id = name == "core.zip" ? coreId : name == "docs.tgz" ? docsId : pluginsId;
        EXPECT_EQ(ReadFile(copy), ReadFile(package.PayloadPath(id, name))) << copy.toStdString();
    }
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

// The copies were made; the installation folder's volume is too small, so
// none of them ever gets a name.
TEST_F(SilentCopiesDuringTheCount, ARefusedCheckLeavesNoCopy)
{
    const SmallTmpfs small(16);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const SilentRunResult run = Install(QDir(small.Path()).filePath("studio"));
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardError.contains("Drive " + small.Path() + " has ")) << Describe(run);
    EXPECT_EQ(Log(run).count(QRegularExpression("<PayloadCopiesAhead> '[^']*' is copied for")), payloadNames.size())
        << Describe(run);
    EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
    EXPECT_EQ(FilesBelow(small.Path()), QStringList());
}

// The download cache's volume cannot take the core's archive: its copy
// fails, holds nothing, and the check refuses that volume by name.
TEST_F(SilentCopiesOfALargeCore, ACopyOntoAFullVolumeEndsInTheRefusalNamingIt)
{
    const SmallTmpfs small(48);
    if (!small.IsMounted()) {
        GTEST_SKIP() << "mounting a tmpfs needs root and a system that lets this process mount";
    }
    const QString cache = QDir(small.Path()).filePath("downloads");
    const SilentRunResult run = Install(QDir(package.Root()).filePath("install"), {"--download-cache", cache});
    EXPECT_NE(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardError.contains(QRegularExpression(
        "Drive " + QRegularExpression::escape(small.Path()) +
        " has [0-9.]+ KB available, but the installation needs [0-9.]+ KB")))
        << Describe(run);
    EXPECT_TRUE(Log(run).contains(QRegularExpression("core.zip' is copied after the free disk space check: no "
                                                     "nameless copy could be made")))
        << Describe(run);
    EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
    EXPECT_EQ(FilesBelow(small.Path()), QStringList());
}

// Ctrl-C while a copy made during the count is in progress (the fault shim
// holds the copying thread inside its copy, the rest of the installer runs
// on): the signal calls the copy off at its next step, however large the
// payload, the run ends cancelled with no copy left anywhere and nothing
// installed, and the same install then completes. The signal goes to the
// held thread, which takes it before its copy goes on (a terminal's reaches
// any thread of the process; each handles it the same way).
TEST_F(SilentCopiesDuringTheCount, CtrlCDuringACopyCallsItOffAndLeavesNothing)
{
    const QString cache = QDir(package.Root()).filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString hold = QDir(package.Root()).filePath("copy-hold");
    ASSERT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0600), 0);
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_COPY", "1");
    // A copy without a name in the cache ("<folder>/#<inode> (deleted)").
    environment.insert("ZOLVA_FAULT_PATH", cache + "/#");
    environment.insert("ZOLVA_FAULT_HOLD", hold);
    runs.RunInOwnProcessGroup();
    const QString installDir = QDir(package.Root()).filePath("install");
    const QStringList arguments =
        runs.ActionArguments("install", productId, productVersion, installDir) + QStringList{"--download-cache", cache};
    QString logs;
    const std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    qint64 copying = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QByteArray held = QFileInfo::exists(hold + ".held") ? ReadFile(hold + ".held") : QByteArray();
            copying = held.endsWith('\n') ? held.trimmed().toLongLong() : 0;
            return copying > 0 || installer->state() != QProcess::Running;
        },
        120000));
    ASSERT_EQ(installer->state(), QProcess::Running) << installer->readAllStandardError().toStdString();

    ASSERT_EQ(::syscall(SYS_tgkill, pid_t(installer->processId()), pid_t(copying), SIGINT), 0);
    QFile release(hold);
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.close();

    const SilentRunResult ended = SilentInstallerRuns::Finish(*installer, logs);
    EXPECT_FALSE(ended.crashed) << Describe(ended);
    EXPECT_EQ(ended.exitCode, 2) << Describe(ended);
    EXPECT_TRUE(ended.standardOutput.contains("The run was cancelled; nothing of it remains installed."))
        << Describe(ended);
    const QString log = Log(ended);
    EXPECT_TRUE(log.contains(QRegularExpression("<PayloadCopiesAhead> The copy of '[^']*' for '" +
                                                QRegularExpression::escape(cache) + "/[^']*' is called off")))
        << Describe(ended);
    EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
    EXPECT_EQ(FilesBelow(cache), QStringList());
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList());

    const SilentRunResult again = Install(installDir, {"--download-cache", cache});
    ASSERT_EQ(again.exitCode, 0) << Describe(again);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

} // namespace
} // namespace silent_copies_during_count_test
} // namespace ZolvaInstaller::Testing

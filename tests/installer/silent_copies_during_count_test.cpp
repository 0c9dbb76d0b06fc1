// The payloads a silent install copies from its package into the download
// cache are copied while the free disk space is counted, as files without
// names: an install names and uses them, a refused check or a copy that finds
// its volume full leaves no copy behind, and the refusal names the volume;
// Ctrl-C during a copy calls it off instead of waiting for its end, and calls
// off the rest of the count and every check after it.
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

#include <sched.h>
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

// A run held inside a copy made during the count (the fault shim holds the
// copying thread in its copy; the rest of the installer runs on), then sent
// SIGINT at that thread and let go: the signal reaches the held thread, which
// takes it before its copy goes on (a terminal's reaches any thread of the
// process; each handles it the same way).
class SilentCtrlCDuringTheCount : public SilentCopiesDuringTheCount {
protected:
    SilentCtrlCDuringTheCount() : cache(QDir(package.Root()).filePath("downloads")) {}

    SilentRunResult InterruptAtTheFirstCopy()
    {
        EXPECT_TRUE(QDir().mkpath(cache));
        const QString hold = QDir(package.Root()).filePath("copy-hold");
        EXPECT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0600), 0);
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        environment.insert("ZOLVA_FAULT_COPY", "1");
        // A copy without a name in the cache ("<folder>/#<inode> (deleted)").
        environment.insert("ZOLVA_FAULT_PATH", cache + "/#");
        environment.insert("ZOLVA_FAULT_HOLD", hold);
        runs.RunInOwnProcessGroup();
        const QStringList arguments = runs.ActionArguments("install", productId, productVersion, InstallDir()) +
                                      QStringList{"--download-cache", cache};
        QString logs;
        const std::unique_ptr<QProcess> installer = runs.Start(arguments, environment, logs);
        EXPECT_TRUE(installer->waitForStarted());
        qint64 copying = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QByteArray held = QFileInfo::exists(hold + ".held") ? ReadFile(hold + ".held") : QByteArray();
                copying = held.endsWith('\n') ? held.trimmed().toLongLong() : 0;
                return copying > 0 || installer->state() != QProcess::Running;
            },
            120000));
        EXPECT_EQ(installer->state(), QProcess::Running) << installer->readAllStandardError().toStdString();
        if (copying > 0) {
            EXPECT_EQ(::syscall(SYS_tgkill, pid_t(installer->processId()), pid_t(copying), SIGINT), 0);
        }
        QFile release(hold);
        EXPECT_TRUE(release.open(QIODevice::WriteOnly));
        release.close();
        return SilentInstallerRuns::Finish(*installer, logs);
    }

    QString InstallDir() const { return QDir(package.Root()).filePath("install"); }

    // Ended cancelled, with no copy left anywhere and nothing installed; the
    // same install then completes.
    void ExpectCancelledAndTheNextRunInstalls(const SilentRunResult& ended)
    {
        EXPECT_FALSE(ended.crashed) << Describe(ended);
        EXPECT_EQ(ended.exitCode, 2) << Describe(ended);
        EXPECT_TRUE(ended.standardOutput.contains("The run was cancelled; nothing of it remains installed."))
            << Describe(ended);
        EXPECT_TRUE(Log(ended).contains(QRegularExpression("<PayloadCopiesAhead> The copy of '[^']*' for '" +
                                                           QRegularExpression::escape(cache) +
                                                           "/[^']*' is called off")))
            << Describe(ended);
        EXPECT_EQ(CopiesBelow(package.Root()), QStringList());
        EXPECT_EQ(FilesBelow(cache), QStringList());
        EXPECT_EQ(FilesBelow(InstallDir()).filter(QRegularExpression("^(?!logs/)")), QStringList());

        const SilentRunResult again = Install(InstallDir(), {"--download-cache", cache});
        ASSERT_EQ(again.exitCode, 0) << Describe(again);
        EXPECT_EQ(FilesBelow(InstallDir()).filter(QRegularExpression("^(?!logs/)")),
                  InstalledNames({coreId, docsId, pluginsId}));
    }

    const QString cache;
};

// The signal calls the copy off at its next step, however large the payload.
TEST_F(SilentCtrlCDuringTheCount, CtrlCDuringACopyCallsItOffAndLeavesNothing)
{
    ExpectCancelledAndTheNextRunInstalls(InterruptAtTheFirstCopy());
}

// On one core the count's pool has one thread, held in the first copy: every
// archive read and checksum check of the count is still to start when the
// signal comes. None of them starts after it, nor does any check that follows
// the count (the free disk space check's test file of the whole size among
// them): the log of the run after the copy was called off holds none of them.
TEST_F(SilentCtrlCDuringTheCount, CtrlCDuringTheCountRunsNothingOfItOrAfterIt)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed)) {
        ++cpu;
    }
    runs.RunUnder({"taskset", "-c", QString::number(cpu)});
    const SilentRunResult ended = InterruptAtTheFirstCopy();
    const QString log = Log(ended);
    const qsizetype calledOff = log.indexOf(QRegularExpression("<PayloadCopiesAhead> The copy of '[^']*' for '[^']*' "
                                                               "is called off"));
    ASSERT_GE(calledOff, 0) << Describe(ended);
    const QString after = log.mid(calledOff);
    for (const char* work : {
             "declares no installation size",                  // an archive read
             "Cannot read what",                               // a read that failed
             "<VerifyFileChecksum>",                           // a checksum check
             "PreRequisitesCheckBeforeInstall\n",             // the worker's checks
             "\\[PreRequisiteFreeDiskSpace\\]",               // the free disk space check
             "<PayloadCopiesAhead> '[^']*' is copied for",     // a later copy
         }) {
        EXPECT_FALSE(after.contains(QRegularExpression(work))) << work << "\n" << Describe(ended) << "\n"
                                                               << after.toStdString();
    }
    EXPECT_TRUE(after.contains("<SizeFilter> The count of the archives is called off")) << Describe(ended);
    // The run ends as the signal ends it, without waiting for its notice.
    EXPECT_TRUE(after.contains(QRegularExpression("The checks of sequence [0-9]+ are called off \\(signal 2\\): the run "
                                                  "is cancelled.*Signal 2 received: the run is cancelled",
                                                  QRegularExpression::DotMatchesEverythingOption)))
        << Describe(ended) << "\n"
        << after.toStdString();
    ExpectCancelledAndTheNextRunInstalls(ended);
}

} // namespace
} // namespace silent_copies_during_count_test
} // namespace ZolvaInstaller::Testing

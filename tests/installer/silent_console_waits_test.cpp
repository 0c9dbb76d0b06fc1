// What a silent run on a terminal says while it waits for a server that
// stalls, and how Ctrl-C typed on that terminal ends it: the wait is told
// with the server and the file, and the run ends without waiting for the
// stalled transfer to give up. So for an install and for an update's check
// and download.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace ZolvaInstaller::Testing {
namespace silent_console_waits_test {
namespace {

using namespace OfflineProduct;

// Shorter than every time-out after which a stalled transfer gives up by
// itself (10 s for a manifest or signature file, 30 s without data for a
// payload): a run that ends within it did not wait for the transfer.
constexpr int endAfterCtrlCMs = 8000;

// Waits for the run's end while the terminal is read (a full terminal would
// hold the run's writes); false when it did not end in time.
bool AwaitEnd(QProcess& process, PseudoTerminal& terminal, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            return false;
        }
        terminal.Read(20);
        process.waitForFinished(20);
    }
    return true;
}

// What the server stalls on, made missing from the package so that the run
// has to fetch it.
struct StalledFetch {
    const char* name;
    // The path below the package folder.
    std::function<QString(const TestPackage&)> file;
    HttpFault fault;
    // What the terminal shows while the file is waited for.
    const char* waitLine;
};

QString DocsSignature(const TestPackage& package)
{
    return QDir(package.PackageFolder()).relativeFilePath(package.ManifestPath(docsId) + ".sig");
}

QString DocsPayload(const TestPackage& package)
{
    return QDir(package.PackageFolder()).relativeFilePath(package.PayloadPath(docsId, "docs.tgz"));
}

const StalledFetch stalledFetches[] = {
    {"SignatureOfAComponentManifest", DocsSignature, HttpFault::Make(HttpFault::Kind::StallBeforeHeaders),
     R"(Waiting for 127\.0\.0\.1:\d+ to send package/zolva\.studio\.docs,v=1\.0/manifest\.json\.sig\.\.\.)"},
    {"PayloadWithoutHeaders", DocsPayload, HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"),
     R"(Waiting for 127\.0\.0\.1:\d+ to send package/zolva\.studio\.docs,v=1\.0/docs\.tgz\.\.\.)"},
    {"PayloadStalledAfterItsFirstBytes", DocsPayload, HttpFault::Make(HttpFault::Kind::StallAfter, 10).ForMethod("GET"),
     R"(Waiting for 127\.0\.0\.1:\d+ to send package/zolva\.studio\.docs,v=1\.0/docs\.tgz\.\.\.)"},
};

void PrintTo(const StalledFetch& stalled, std::ostream* out)
{
    *out << stalled.name;
}

class SilentConsoleWaits : public ::testing::TestWithParam<StalledFetch> {
protected:
    SilentConsoleWaits() { ServePackageFolder(server, package); }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(SilentConsoleWaits, TheWaitIsToldAndCtrlCOnTheTerminalEndsTheRunAtOnce)
{
    const StalledFetch& stalled = GetParam();
    const QString file = stalled.file(package);
    ASSERT_TRUE(QFile::remove(QDir(package.PackageFolder()).filePath(file)));
    server.AddFault(("/package/" + file).toUtf8(), stalled.fault);

    PseudoTerminal terminal;
    runs.RunOnTerminal(terminal);
    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), logs);
    ASSERT_TRUE(installer->waitForStarted());
    const bool told = terminal.WaitFor(QRegularExpression(stalled.waitLine), 60000);
    ASSERT_TRUE(told) << "the terminal showed:\n" << terminal.Shown().toStdString();
    EXPECT_FALSE(terminal.ShownText().contains("no data arrived")) << "told only once the transfer gave up";

    ASSERT_TRUE(terminal.TypeInterrupt());
    QElapsedTimer sinceCtrlC;
    sinceCtrlC.start();
    const bool ended = AwaitEnd(*installer, terminal, endAfterCtrlCMs);
    RecordProperty("msFromCtrlCToExit", int(sinceCtrlC.elapsed()));
    if (!ended) {
        installer->kill();
        installer->waitForFinished();
    }
    terminal.ReadUntilClosed(5000);
    const std::string shown = terminal.Shown().toStdString();
    ASSERT_TRUE(ended) << "the run waited for the stalled transfer; the terminal showed:\n" << shown;
    EXPECT_EQ(installer->exitStatus(), QProcess::NormalExit) << shown;
    EXPECT_EQ(installer->exitCode(), 2) << shown;
    EXPECT_TRUE(terminal.ShownText().contains("The run was cancelled")) << shown;
    EXPECT_EQ(Installed(), QStringList()) << shown;
    AwaitSelfRemovals({logs});
}

INSTANTIATE_TEST_SUITE_P(StalledFetches, SilentConsoleWaits, ::testing::ValuesIn(stalledFetches),
                         [](const ::testing::TestParamInfo<StalledFetch>& info) { return info.param.name; });

// What the server of the update stalls on: a file of the check or the
// update's archive.
struct StalledUpdateFetch {
    const char* name;
    const char* path; // on the server
    HttpFault fault;
    const char* waitLine;
};

const StalledUpdateFetch stalledUpdateFetches[] = {
    {"ChannelManifestOfTheCheck", "/update/channel.json", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders),
     R"(Waiting for 127\.0\.0\.1:\d+ to send update/channel\.json\.\.\.)"},
    {"PackageManifestOfTheCheck", "/update/packagemanifest.json",
     HttpFault::Make(HttpFault::Kind::StallAfter, 10),
     R"(Waiting for 127\.0\.0\.1:\d+ to send update/packagemanifest\.json\.\.\.)"},
    {"ArchiveOfTheUpdate", "/update/bootstrapper.zip",
     HttpFault::Make(HttpFault::Kind::StallBeforeHeaders).ForMethod("GET"),
     R"(Waiting for 127\.0\.0\.1:\d+ to send update/bootstrapper\.zip\.\.\.)"},
};

void PrintTo(const StalledUpdateFetch& stalled, std::ostream* out)
{
    *out << stalled.name;
}

// The installed product's package manifest includes a channel on the test
// server; the channel lists a newer package whose bootstrapper archive the
// update downloads.
class SilentUpdateWaits : public ::testing::TestWithParam<StalledUpdateFetch> {
protected:
    SilentUpdateWaits()
    {
        ServePackageFolder(server, package);
        PublishUpdate(site, package, "an archive the update never receives");
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(SilentUpdateWaits, TheWaitIsToldAndCtrlCOnTheTerminalEndsTheRunAtOnce)
{
    const StalledUpdateFetch& stalled = GetParam();
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const QStringList installed = Installed();
    server.AddFault(stalled.path, stalled.fault);

    PseudoTerminal terminal;
    runs.RunOnTerminal(terminal);
    QString logs;
    const std::unique_ptr<QProcess> update =
        runs.Start(runs.ActionArguments("update", productId, productVersion), logs);
    ASSERT_TRUE(update->waitForStarted());
    const bool told = terminal.WaitFor(QRegularExpression(stalled.waitLine), 60000);
    ASSERT_TRUE(told) << "the terminal showed:\n" << terminal.Shown().toStdString();

    ASSERT_TRUE(terminal.TypeInterrupt());
    QElapsedTimer sinceCtrlC;
    sinceCtrlC.start();
    const bool ended = AwaitEnd(*update, terminal, endAfterCtrlCMs);
    RecordProperty("msFromCtrlCToExit", int(sinceCtrlC.elapsed()));
    if (!ended) {
        update->kill();
        update->waitForFinished();
    }
    terminal.ReadUntilClosed(5000);
    const std::string shown = terminal.Shown().toStdString();
    ASSERT_TRUE(ended) << "the run waited for the stalled transfer; the terminal showed:\n" << shown;
    EXPECT_EQ(update->exitStatus(), QProcess::NormalExit) << shown;
    EXPECT_EQ(update->exitCode(), 2) << shown;
    EXPECT_TRUE(terminal.ShownText().contains("The run was cancelled")) << shown;
    EXPECT_EQ(Installed(), installed) << shown;
    AwaitSelfRemovals({logs});
}

INSTANTIATE_TEST_SUITE_P(StalledUpdateFetches, SilentUpdateWaits, ::testing::ValuesIn(stalledUpdateFetches),
                         [](const ::testing::TestParamInfo<StalledUpdateFetch>& info) { return info.param.name; });

} // namespace
} // namespace silent_console_waits_test
} // namespace ZolvaInstaller::Testing

// What a component's prerequisite checker leaves running when it ends, run
// by the real installer: whatever it started ends with it, wherever it went
// (its group, a session of its own, a daemon after a double fork with its
// environment cleared), and the installation goes on.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace prerequisite_programs_left_running_test {
namespace {

using namespace OfflineProduct;

// The checker script writes the process id of each sleep it starts to a file in a folder of the
// test's own, and the test reads those files after the run to see whether the processes are gone.
TEST(PrerequisiteProgramsLeftRunning, WhatTheCheckerStartedEndsWithItAndTheInstallGoesOn)
{
    TempTree outside;
    const QString ids = outside.Join("ids");
    // Each sleep lasts 4000 seconds, over an hour, so one found gone was ended rather than
    // finished. The last one's inner shell gets its id file as $0, since env -i leaves it no
    // variables.
    const QByteArray body = QString("ids='%1'\n"
                                    "sleep 4000 & echo $! > \"$ids.child\"\n"
                                    "setsid sleep 4000 & echo $! > \"$ids.session\"\n"
                                    "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                                    "\"$ids.daemon\"\n"
                                    "exit 0\n")
                                .arg(ids)
                                .toUtf8();
    HttpTestServer server;
    // The server comes first because its address goes into the package.
    TestPackage package(WithCoreChecker(server.Url(""), body));
    ServePackageFolder(server, package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");

    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    QMap<QString, qint64> started;
    for (const QString kind : {"child", "session", "daemon"}) {
        // Text that is no number, empty text included, becomes 0, which the check for a started
        // process below rejects.
        started[kind] = ReadFile(ids + "." + kind).trimmed().toLongLong();
    }
    // Set before the first assertion, so that a failing ASSERT, which returns early, still leaves
    // no sleep behind.
    const auto endLeftovers = qScopeGuard([&] {
        for (const qint64 pid : started) {
            // kill with 0 would signal the test's own process group.
            if (pid > 0 && ProcessIsRunning(pid)) {
                ::kill(pid_t(pid), SIGKILL);
            }
        }
    });

    EXPECT_EQ(install.exitCode, 0) << Described(install);
    for (auto kind = started.cbegin(); kind != started.cend(); ++kind) {
        ASSERT_GT(kind.value(), 0) << kind.key().toStdString() << " was not started: the checker did not run";
        EXPECT_FALSE(ProcessIsRunning(kind.value())) << "left running: the " << kind.key().toStdString();
    }
    EXPECT_TRUE(ReadFile(install.mainLog).contains("Ended 3 processes that")) << "the log tells what was ended";
    // The pattern drops paths that begin with logs/, so log files don't count as installed ones.
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")),
              InstalledNames({coreId, docsId, pluginsId}));
}

}  // namespace
}  // namespace prerequisite_programs_left_running_test
}  // namespace ZolvaInstaller::Testing

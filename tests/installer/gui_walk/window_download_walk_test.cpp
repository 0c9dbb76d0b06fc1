// A download-only run in the window: the offline package made from the
// welcome page, cancelled while the server holds a payload. The question
// and the result speak of the download and of what it keeps.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace ZolvaInstaller::Testing {
namespace window_download_walk_test {
namespace {

using namespace OfflineProduct;

using WindowDownload = GuiWalkTest;

TEST_F(WindowDownload, CancelDuringTheDownloadSaysWhatTheDownloadKeeps)
{
    const QByteArray held = ("/package/" + package.PayloadUrlPath(coreId, "core.zip")).toUtf8();
    server.AddFault(held, HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    const WalkRun cancel = Walk("download-cancelled", InstallArguments(), [&](const QProcess& walker) {
        const bool requested = WaitUntil(
            [&] {
                if (walker.state() == QProcess::NotRunning) {
                    return true;
                }
                const QList<HttpRequestRecord> requests = server.Requests("GET");
                return std::any_of(requests.begin(), requests.end(),
                                   [&](const HttpRequestRecord& request) { return request.target == held; });
            },
            300000);
        EXPECT_TRUE(requested) << "the download never asked for " << held.toStdString();
        WriteFileAt(heldFile, "held");
    });
    ASSERT_EQ(cancel.run.exitCode, 2) << Describe(cancel);
    EXPECT_TRUE(InstallerLogTexts({cancel.logs}).join('\n').contains(InstallerClosingLine(2)));
    // What arrived before the cancel stays in the download folder (the
    // manifests come before any payload); the payload the server held
    // never came.
    const QStringList kept = FilesBelow(QDir(package.Home()).filePath("Downloads/Zolva"));
    EXPECT_TRUE(kept.contains(QRegularExpression(".*/zolva\\.studio,v=2024\\.1/manifest\\.json$")))
        << kept.join(' ').toStdString();
    EXPECT_FALSE(kept.contains(QRegularExpression(".*/core\\.zip$"))) << kept.join(' ').toStdString();
    CompareWithReferences(cancel.shots, "download-cancelled");
}

} // namespace
} // namespace window_download_walk_test
} // namespace ZolvaInstaller::Testing

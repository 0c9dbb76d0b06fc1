// A component's prerequisite checker that only the server has (a
// "preDownload" payload): it arrives by download, without the execute
// permission a download cannot carry, and still runs and answers, from a
// checked copy; the downloaded file keeps the mode it arrived with.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace downloaded_checker_test {
namespace {

using namespace OfflineProduct;

QStringList Installed(const QString& installDir)
{
    return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)"));
}

TEST(DownloadedChecker, RunsAndItsAnswerDecides)
{
    TempTree outside;
    const QString blocked = outside.WriteFile("blocked");
    HttpTestServer server;
    TestPackageDescription description = WithCoreChecker(
        server.Url(""), QString("if [ -e '%1' ]; then echo zolva.studio.core.checked; fi\nexit 0\n").arg(blocked).toUtf8());
    for (TestUnifiedPackage& unit : description.packages) {
        for (TestPayload& payload : unit.payloads) {
            payload.preDownload = payload.fileName == "check.sh";
        }
    }
    TestPackage package(description);
    ServePackageFolder(server, package);
    RemovePayloadsFromPackage(package);
    SilentInstallerRuns runs(package);
    const QString installDir = QDir(package.Root()).filePath("install");
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);

    // The checker says the machine is blocked: the check fails, as the
    // checker's own verdict.
    const SilentRunResult refused = runs.Run(install);
    EXPECT_EQ(refused.exitCode, 1) << Described(refused);
    const QString console = refused.standardOutput + refused.standardError;
    EXPECT_TRUE(console.contains("[zolva.studio.core.checked Title]")) << Described(refused);
    EXPECT_FALSE(console.contains("gave no answer")) << Described(refused);
    EXPECT_TRUE(QString::fromUtf8(ReadFile(refused.mainLog)).contains("has no execute permission; its checked copy runs"))
        << Described(refused);
    EXPECT_TRUE(Installed(installDir).isEmpty()) << Installed(installDir).join(", ").toStdString();
    const QStringList arrived = FilesBelow(package.Root()).filter(QRegularExpression("(^|/)check\\.sh$"));
    ASSERT_FALSE(arrived.isEmpty()) << "the checker was downloaded";
    for (const QString& name : arrived) {
        const QFileInfo file(QDir(package.Root()).filePath(name));
        EXPECT_FALSE(file.isExecutable()) << name.toStdString() << ": the downloaded file keeps its mode";
    }

    // Once the checker finds nothing wrong the same command installs.
    ASSERT_TRUE(QFile::remove(blocked));
    const SilentRunResult installed = runs.Run(install);
    EXPECT_EQ(installed.exitCode, 0) << Described(installed);
    EXPECT_EQ(Installed(installDir), InstalledNames({coreId, docsId, pluginsId}));
}

} // namespace
} // namespace downloaded_checker_test
} // namespace ZolvaInstaller::Testing

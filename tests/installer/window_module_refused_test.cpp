// The installer program on a system whose kernel refuses memory files, where
// its window cannot be loaded: a run that asks for the window is told why
// (as the log knows it) and that a silent run works, not that no display
// can be used; silent runs work there as anywhere.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_module_refused_test {
namespace {

using namespace OfflineProduct;

const QString refusedProgram = QStringLiteral(ZOLVA_MEMORY_FILES_REFUSED);

class WindowModuleRefused : public ::testing::Test {
protected:
    WindowModuleRefused() { ServePackageFolder(server, package); }

    // A run of the installer as the user starts it for a window (offscreen),
    // under the policy that refuses memory files.
    TestRunResult WindowRun(const QStringList& arguments) const
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software");
        QDir().mkpath(logFolder);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(package.Root());
        process.start(refusedProgram,
                      QStringList{package.InstallerProgram()} + arguments + QStringList{"--log-dir", logFolder});
        return FinishRun(process, 60000);
    }

    // The log file the run names on its standard error.
    static QString LogOf(const TestRunResult& run)
    {
        const QRegularExpressionMatch named =
            QRegularExpression("The installer's log file of this run is '([^']+)'").match(run.standardError);
        QFile log(named.captured(1));
        return named.hasMatch() && log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString logFolder = QDir(package.Root()).filePath("window-logs");
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(WindowModuleRefused, TheWindowRunSaysWhyTheWindowCannotBeLoadedAndThatASilentRunWorks)
{
    const TestRunResult run = WindowRun({"--package-path", package.PackageFolder(), "--product-id", productId,
                                         "--product-ver", productVersion});
    ASSERT_FALSE(run.crashed) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 3) << run.standardError.toStdString();
    // The reason is the one the log has, in the same words, and what to do.
    const QRegularExpressionMatch told =
        QRegularExpression("The installer window cannot be loaded: cannot load the module: [^\\n]*failed to map "
                           "segment from shared object")
            .match(run.standardError);
    ASSERT_TRUE(told.hasMatch()) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains(told.captured(0) +
                                           ". The window's code runs from a memory file, which this system may "
                                           "refuse; run the installer with --silent to work without a window."))
        << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains("No display can be used")) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("The log files are in ")) << run.standardError.toStdString();
    const QString log = LogOf(run);
    EXPECT_TRUE(log.contains(told.captured(0))) << log.toStdString();
    // No probe was started for a window that cannot be shown anyway.
    EXPECT_FALSE(log.contains("GuiModeIsAvailable")) << log.toStdString();
}

TEST_F(WindowModuleRefused, ASilentInstallAndRemovalWorkThere)
{
    runs.RunUnder({refusedProgram});
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    const SilentRunResult remove = runs.Run(runs.ActionArguments("remove", productId, productVersion));
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(Installed(), QStringList());
}

} // namespace
} // namespace window_module_refused_test
} // namespace ZolvaInstaller::Testing

// The installer program on a system whose kernel refuses memory files, where
// its window cannot be loaded: a run that asks for the window is told why
// (as the log knows it) and that a silent run works, not that no display
// can be used; silent runs work there as anywhere. Where the system refuses
// memory files altogether no manifest can be checked, and every mode says
// so rather than blaming the signer.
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
    // under the policy that refuses executable memory files (with `policy`
    // "--all": any memory file).
    TestRunResult WindowRun(const QStringList& arguments, const QStringList& policy = {}) const
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_QUICK_BACKEND", "software");
        QDir().mkpath(logFolder);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(package.Root());
        process.start(refusedProgram, policy + QStringList{package.InstallerProgram()} + arguments +
                                          QStringList{"--log-dir", logFolder});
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

// Each mode but the help reads the installer's own signed manifest first;
// with no memory file to check it from, each says that the check cannot be
// made, why (the log's reason) and what the installer needs, and nothing is
// installed. The help, which reads no manifest, is given there.
TEST_F(WindowModuleRefused, WhereMemoryFilesAreRefusedAltogetherEveryModeSaysThatNoManifestCanBeChecked)
{
    const QString manifest = package.InstallerManifestPath();
    const QString told = QString("The manifest file '%1' cannot be checked: its signature is checked on a sealed copy "
                                 "of it in memory, and this system refuses to make one (cannot create a memory "
                                 "file: Operation not permitted). The installer needs memory files (memfd_create) "
                                 "wherever it runs.")
                             .arg(manifest);
    const QStringList product{"--package-path", package.PackageFolder(), "--product-id", productId, "--product-ver",
                              productVersion};
    const struct {
        const char* mode;
        QStringList arguments;
    } modes[] = {
        {"window", product},
        {"silent", QStringList{"--silent", "--eula", "accept", "--action", "install", "--install-dir", installDir} +
                       product},
        {"listing", QStringList{"--list-products", "--package-path", package.PackageFolder()}},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        const TestRunResult run = WindowRun(mode.arguments, {"--all"});
        ASSERT_FALSE(run.crashed) << run.standardError.toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains(told)) << run.standardError.toStdString();
        EXPECT_FALSE(run.standardError.contains("trusted root")) << run.standardError.toStdString();
        EXPECT_TRUE(LogOf(run).contains(
            QString("Signature verification for file '%1' failed: cannot create a memory file: Operation not "
                    "permitted")
                .arg(manifest)))
            << LogOf(run).toStdString();
        EXPECT_EQ(Installed(), QStringList());
    }
    const TestRunResult help = WindowRun({"--help"}, {"--all"});
    EXPECT_EQ(help.exitCode, 0) << help.standardError.toStdString();
    EXPECT_TRUE(help.standardOutput.contains("--package-path")) << help.standardOutput.toStdString();
}

} // namespace
} // namespace window_module_refused_test
} // namespace ZolvaInstaller::Testing

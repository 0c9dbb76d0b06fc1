// A self-removal killed part-way, after the last product went: the next
// removal run, refused because nothing is installed, finishes it, whatever
// the killed copy had taken already (the caches, or the installer itself,
// which the user then fetches again as shipped).
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/orphans.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace cut_short_self_removal_test {

using namespace OfflineProduct;

struct CutShortCase {
    const char* name;
    // The self-removing copy dies at its first change of a path holding this.
    QString (*killedAt)(const TestPackage& package);
    // What the kill has taken before that change.
    bool installerTaken;
};

void PrintTo(const CutShortCase& cutShort, std::ostream* out)
{
    *out << cutShort.name;
}

class CutShortSelfRemoval : public ::testing::TestWithParam<CutShortCase> {
protected:
    CutShortSelfRemoval() { ServePackageFolder(server, package); }

    void SetUp() override { AdoptOrphans(); }

    QString Shipped() const { return QDir(package.Root()).filePath("shipped"); }

    // Every entry of the installer's and the back end's below the home
    // folder and in their program folders, as paths below the package root.
    QStringList Ours() const
    {
        static const QRegularExpression ours("(^|/)(installer|stowkeeper)(/|$)|\\.self-removal$");
        QStringList entries;
        for (const QString& folder : {package.Home(), package.InstallerFolder(), package.StowkeeperFolder()}) {
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = QDir(package.Root()).relativeFilePath(it.next());
                if (ours.match(path).hasMatch() && !path.contains("/logs")) {
                    entries << path;
                }
            }
        }
        entries.sort();
        return entries;
    }

    QStringList Programs() const { return {package.InstallerFolder(), package.StowkeeperFolder()}; }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(CutShortSelfRemoval, TheNextRemovalRunFinishesIt)
{
    ASSERT_TRUE(SaveFolders(Programs(), Shipped()));
    const QStringList install = runs.ActionArguments("install", OfflineProduct::productId, productVersion, installDir);
    const QStringList remove = runs.ActionArguments("remove", OfflineProduct::productId, productVersion);
    // What an uninterrupted removal leaves of the installer and the back end.
    ASSERT_EQ(runs.Run(install).exitCode, 0);
    ASSERT_EQ(runs.Run(remove).exitCode, 0);
    AwaitOrphans();
    const QStringList left = Ours();
    ASSERT_TRUE(PutFoldersBack(Programs(), Shipped()));
    ASSERT_EQ(runs.Run(install).exitCode, 0);

    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
    environment.insert("ZOLVA_FAULT_ARM_TEXT", "Run in selfremove mode");
    environment.insert("ZOLVA_FAULT_PATH", GetParam().killedAt(package));
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    QString logFolder;
    const std::unique_ptr<QProcess> removal = runs.Start(remove, environment, logFolder);
    ASSERT_EQ(FinishRun(*removal).exitCode, 0);
    AwaitOrphans();
    ASSERT_TRUE(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")).isEmpty());
    ASSERT_EQ(QFileInfo::exists(package.InstallerProgram()), !GetParam().installerTaken) << Ours().join('\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(RunDatabaseFile(package))) << "the kill came before the back end's state went";

    if (GetParam().installerTaken) {
        // The installer as shipped, as a user who fetched it again has it.
        ASSERT_TRUE(PutFoldersBack(Programs(), Shipped()));
    }
    const SilentRunResult rerun = runs.Run(remove);
    AwaitOrphans();
    EXPECT_EQ(rerun.exitCode, 1) << "nothing is installed";
    EXPECT_TRUE(rerun.selfRemovalStarted);
    EXPECT_EQ(Ours(), left);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CutShortSelfRemoval,
    ::testing::Values(
        // The caches went; the installer, the back end and its state stay.
        CutShortCase{"AfterTheCaches", [](const TestPackage& package) { return package.InstallerFolder() + "/"; },
                     false},
        // The installer went too; the back end and its state stay.
        CutShortCase{"AfterTheInstaller", [](const TestPackage& package) { return RunDatabaseFile(package); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace cut_short_self_removal_test
} // namespace ZolvaInstaller::Testing

// Root installs from a package folder that another user owns, and that user
// changes the package's manifests once the installer has checked them and
// while the back ends install: what root keeps for later runs (the
// installer cache's copy of the package) holds only what was checked, so
// that a later repair and removal work.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace changed_package_of_another_user_test {
namespace {

using namespace OfflineProduct;

constexpr unsigned packageOwner = 47033;

std::string Describe(const TestRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError).toStdString();
}

class ChangedPackageOfAnotherUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        ServePackageFolder(server, package);
        // The owner reaches their folder.
        ASSERT_EQ(::chmod(QFile::encodeName(package.Root()).constData(), 0755), 0);
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}), 0);
    }

    SilentRunResult Act(const QString& action) const
    {
        return runs.Run(runs.ActionArguments(action, productId, productVersion));
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    const QString installDir = QDir(package.Root()).filePath("install");
};

// The owner writes over the package's manifests, as a text editor does,
// as the installer is about to copy them into its cache: the install stops
// before any back end runs, saying which file changed, keeps nothing of the
// package, and once the owner's folder holds the package again the same
// command installs, and root's later repair and removal work from what it
// kept.
TEST_F(ChangedPackageOfAnotherUser, WhatRootKeepsOfThePackageIsWhatItChecked)
{
    QProcessEnvironment environment = runs.Environment();
    environment.insert("LD_PRELOAD", environment.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_PATH", package.LogFolder());
    environment.insert("ZOLVA_FAULT_TEXT", "Creating package cache in '");
    environment.insert("ZOLVA_FAULT_KILL_AT", "1");
    environment.insert("ZOLVA_FAULT_STOP", "1");
    QString logs;
    const std::unique_ptr<QProcess> installer =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir), environment, logs);
    ASSERT_TRUE(installer->waitForStarted());
    ASSERT_TRUE(WaitUntilStopped(*installer)) << "the installer never reached the moment";

    const QStringList changed = {package.PackageManifestPath(), package.ContentManifestPath("contentmanifest.json")};
    QMap<QString, QByteArray> signedContent;
    for (const QString& path : changed) {
        signedContent.insert(path, ReadFile(path));
    }
    const auto writeAsTheOwner = [&](const std::function<QByteArray(const QString&)>& content) {
        return RunAsUser(packageOwner, packageOwner, [&] {
            for (const QString& path : changed) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content(path)) < 0) {
                    return 1;
                }
            }
            return 0;
        });
    };
    const int written = writeAsTheOwner([](const QString&) { return QByteArray("{\"the owner's\": 1}\n"); });
    ::kill(static_cast<pid_t>(installer->processId()), SIGCONT);
    ASSERT_EQ(written, 0);
    const TestRunResult install = FinishRun(*installer, 120000);

    EXPECT_FALSE(install.crashed) << Describe(install);
    EXPECT_EQ(install.exitCode, 1) << Describe(install);
    EXPECT_TRUE(install.standardError.contains(
        QString("The package's file '%1' is no longer the one the installation checked: it was changed while the "
                "installation ran, and nothing of the package is kept.")
            .arg(package.PackageManifestPath())))
        << Describe(install);
    EXPECT_EQ(QDir(logs).entryList({"stk.*.log"}, QDir::Files), QStringList()) << "no back end ran";
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList()) << Describe(install);
    for (const QString& path : changed) {
        EXPECT_EQ(ReadFile(path), "{\"the owner's\": 1}\n") << "the owner's file stays: " << path.toStdString();
    }

    ASSERT_EQ(writeAsTheOwner([&](const QString& path) { return signedContent.value(path); }), 0);
    const SilentRunResult again = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    server.StopListening();
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const SilentRunResult repair = Act("repair");
    EXPECT_EQ(repair.exitCode, 0) << Described(repair);
    EXPECT_TRUE(QFileInfo(deleted).isFile()) << Described(repair);
    const SilentRunResult remove = Act("remove");
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")), QStringList()) << Described(remove);
}

} // namespace
} // namespace changed_package_of_another_user_test
} // namespace ZolvaInstaller::Testing

// Root installs from a package folder that another user owns, as after
// "sudo installer --package-path ~/Downloads/studio": the installer reads
// what it needs there, and whatever it has to fetch (a manifest missing from
// the user's copy or not the one the package lists) goes into a folder of
// root's own. The user's folder is left exactly as it was, and nothing in it
// becomes root's.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace {

using namespace OfflineProduct;

constexpr unsigned packageOwner = 47031;

class PackageOfAnotherUser : public ::testing::Test {
protected:
    PackageOfAnotherUser() { ServePackageFolder(server, package); }

    void SetUp() override
    {
        if (!IsRoot()) {
            GTEST_SKIP() << "the case is root's";
        }
    }

    // The user's copy of the package: without the `missing` manifests (paths
    // below the package folder) and their signatures, with a file of the
    // user's in place of the `replaced` ones; then the whole folder is the
    // user's.
    void GiveThePackageToItsUser(const QStringList& missing, const QStringList& replaced)
    {
        const QDir folder(package.PackageFolder());
        for (const QString& name : missing) {
            ASSERT_TRUE(QFile::remove(folder.filePath(name))) << name.toStdString();
            ASSERT_TRUE(QFile::remove(folder.filePath(name + ".sig"))) << name.toStdString();
        }
        for (const QString& name : replaced) {
            ASSERT_TRUE(QFile::remove(folder.filePath(name))) << name.toStdString();
            WriteFileAt(folder.filePath(name), "the user's notes on " + name.toUtf8());
        }
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(packageOwner), package.PackageFolder()}),
                  0);
    }

    SilentRunResult Act(const QString& action) const
    {
        return runs.Run(runs.ActionArguments(action, productId, productVersion, action == "install" ? installDir : ""));
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

// A component's manifest below the package folder.
QString InPackage(const QString& componentId)
{
    return componentId + ",v=1.0/manifest.json";
}

struct UsersCopy {
    const char* name;
    QStringList missing;
    QStringList replaced;
};

class PackageOfAnotherUserWithout : public PackageOfAnotherUser, public ::testing::WithParamInterface<UsersCopy> {};

// The fetched manifests serve the whole life of the product: the install,
// a repair without the server (from what the install kept) and the removal.
TEST_P(PackageOfAnotherUserWithout, RootFetchesIntoItsOwnFolderAndLeavesTheUsersAsItWas)
{
    GiveThePackageToItsUser(GetParam().missing, GetParam().replaced);
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());

    const SilentRunResult install = Act("install");
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QStringList defaults = {coreId, docsId, pluginsId};
    EXPECT_EQ(Installed(), InstalledNames(defaults)) << Described(install);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";
    EXPECT_EQ(NotOwnedBy(package.PackageFolder(), packageOwner), QStringList());
    for (const QString& name : GetParam().replaced) {
        EXPECT_EQ(ReadFile(QDir(package.PackageFolder()).filePath(name)), "the user's notes on " + name.toUtf8());
    }
    // Nothing the run fetched is left behind in root's folders either.
    EXPECT_EQ(FilesBelow(install.logFolder).filter(QRegularExpression("manifest\\.json")), QStringList())
        << Described(install);

    server.StopListening();
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const SilentRunResult repair = Act("repair");
    EXPECT_EQ(repair.exitCode, 0) << Described(repair);
    EXPECT_TRUE(QFileInfo(deleted).isFile()) << Described(repair);

    const SilentRunResult remove = Act("remove");
    EXPECT_EQ(remove.exitCode, 0) << Described(remove);
    EXPECT_EQ(Installed(), QStringList()) << Described(remove);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, PackageOfAnotherUserWithout,
    ::testing::Values(UsersCopy{"AManifestAndItsSignature", {InPackage(docsId)}, {}},
                      UsersCopy{"AManifestOfItsOwn", {}, {InPackage(pluginsId)}},
                      UsersCopy{"SeveralManifests", {InPackage(docsId), InPackage(coreId)}, {InPackage(pluginsId)}},
                      UsersCopy{"TheContentManifest", {"contentmanifest.json"}, {}},
                      UsersCopy{"AContentManifestOfItsOwn", {}, {"contentmanifest.json"}}),
    [](const ::testing::TestParamInfo<UsersCopy>& info) { return std::string(info.param.name); });

// The folders of root's own that a run fetches into, and the update
// check's, below the log folder `folder`.
QStringList RunFolders(const QString& folder)
{
    return QDir(folder).entryList({"fetched*", "channel*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A run killed while it fetches leaves its folder of root's own (the kill
// gives it no chance to delete it); the next run that uses the same log
// folder finds it no live run's and deletes it, and leaves its own as well.
TEST_F(PackageOfAnotherUser, AFetchFolderAKilledRunLeftGoesWithTheNextRun)
{
    GiveThePackageToItsUser({InPackage(docsId)}, {});
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());
    QProcessEnvironment killed = runs.Environment();
    killed.insert("LD_PRELOAD", killed.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    killed.insert("ZOLVA_FAULT_PATH", "/fetched");
    killed.insert("ZOLVA_FAULT_KILL_AT", "1");
    const QStringList install = runs.ActionArguments("install", productId, productVersion, installDir);

    const SilentRunResult cut = runs.Run(install, killed);
    ASSERT_TRUE(cut.crashed) << Described(cut);
    const QStringList left = RunFolders(cut.logFolder);
    ASSERT_EQ(left.size(), 1) << Described(cut);

    const SilentRunResult again = runs.RunIn(cut.logFolder, install);
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(again);
    EXPECT_EQ(RunFolders(cut.logFolder), QStringList()) << Described(again);
    EXPECT_TRUE(ReadFile(again.mainLog)
                    .contains(QString("Removed '%1', left by a run that ended.")
                                  .arg(QDir(cut.logFolder).filePath(left.first()))
                                  .toUtf8()))
        << Described(again);
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";
}

// The fetch folders below `root`, at any depth.
QStringList FetchFoldersBelow(const QString& root)
{
    QStringList found;
    QDirIterator folders(root, {"fetched*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        found << folders.next();
    }
    return found;
}

// Without --log-dir each run logs into a folder of its own, named by its
// start, below the installer's log-folder prefix: a killed run's fetch folder
// lies in a folder that no later run uses again. The next run takes it all
// the same, and leaves the killed run's logs where they are.
TEST_F(PackageOfAnotherUser, AFetchFolderAKilledRunLeftInItsOwnLogFolderGoesWithTheNextRun)
{
    GiveThePackageToItsUser({InPackage(docsId)}, {});
    const TreeSnapshot before = SnapshotTree(package.PackageFolder());
    // The user's log folder in the shared temporary folder (the runs' user
    // name is the test's own).
    const QString temporary = "/tmp/" + runs.Environment().value("USER");
    ASSERT_NE(temporary, "/tmp/");
    QProcessEnvironment killed = runs.Environment();
    killed.insert("LD_PRELOAD", killed.value("LD_PRELOAD") + ":" + ZOLVA_FAULT_SHIM_LIBRARY);
    killed.insert("ZOLVA_FAULT_PATH", "/fetched");
    killed.insert("ZOLVA_FAULT_KILL_AT", "1");
    const QStringList install =
        QStringList{"--silent"} + runs.ActionArguments("install", productId, productVersion, installDir);

    const TestRunResult cut = package.RunInstaller(install, killed);
    ASSERT_TRUE(cut.crashed) << cut.standardOutput.toStdString() << cut.standardError.toStdString();
    const QStringList left = FetchFoldersBelow(temporary);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    const QString killedRunFolder = QFileInfo(QFileInfo(left.first()).absolutePath()).absoluteFilePath();
    ASSERT_NE(QDir(killedRunFolder).entryList({"*.log"}, QDir::Files), QStringList()) << "the run logs beside it";

    const TestRunResult again = package.RunInstaller(install, runs.Environment());
    ASSERT_EQ(again.exitCode, 0) << again.standardOutput.toStdString() << again.standardError.toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(FetchFoldersBelow(temporary), QStringList());
    EXPECT_NE(QDir(killedRunFolder).entryList({"*.log"}, QDir::Files), QStringList()) << "its logs stay";
    QStringList logs;
    QDirIterator files(temporary, {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        logs << QString::fromUtf8(ReadFile(files.next()));
    }
    EXPECT_TRUE(logs.join('\n').contains(QString("Removed '%1', left by a run that ended.").arg(left.first())))
        << again.standardError.toStdString();
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), before) << "the user's folder is only read";
}

} // namespace
} // namespace ZolvaInstaller::Testing

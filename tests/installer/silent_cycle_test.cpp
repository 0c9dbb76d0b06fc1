// The whole life of a product through silent runs of the installer program
// with the real back end, on the signed offline package of four components
// (zip, tgz, cup, one optional): install, modify without the optional one,
// repair, remove; and input the run refuses, which must leave the machine
// exactly as it was.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/privileges.h"
#include "tests/support/reachable_build_files.h"
#include "tests/support/recorded_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace {

using namespace OfflineProduct;

const QString backEndClosingLine = "<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE 0 <<<";

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
            "\nlog: " + run.mainLog)
        .toStdString();
}

QStringList BackEndLogs(const QString& logFolder)
{
    return BackEndLogFiles(logFolder).filter(QRegularExpression("/stk\\.[^/]*$"));
}

// The ids of the components the database registers, sorted.
QStringList RegisteredIn(const QString& database)
{
    return SqliteRows(database,
                      "SELECT c.id FROM component_owner o JOIN component c ON c.record_id = o.component ORDER BY c.id");
}

// The run ended with 0 in its own log and in the log of every back-end run
// it started.
void ExpectCleanEnd(const SilentRunResult& run)
{
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(0)) << run.mainLog.toStdString();
    // Every text a run makes has its translation: a warning of one missing
    // is a text made before the translations were loaded, or a key without one.
    EXPECT_FALSE(ReadFile(run.mainLog).contains("No translation for literal")) << run.mainLog.toStdString();
    const QStringList backEnd = BackEndLogs(run.logFolder);
    EXPECT_FALSE(backEnd.isEmpty()) << "the back end did the work";
    for (const QString& log : backEnd) {
        EXPECT_EQ(LastLoggedText(log), backEndClosingLine) << log.toStdString();
    }
}

class SilentCycle : public ::testing::Test {
protected:
    SilentCycle() { ServePackageFolder(server, package); }

    SilentRunResult Install(const QStringList& extra = {}) const
    {
        return runs.Run(runs.ActionArguments("install", productId, productVersion, installDir) + extra);
    }
    SilentRunResult Act(const QString& action, const QStringList& extra = {}) const
    {
        return runs.Run(runs.ActionArguments(action, productId, productVersion) + extra);
    }

    // The installed files, without the user logs the runs keep in the
    // installation folder.
    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    // Each installed file holds what its payload's member holds.
    void ExpectContentOf(const QStringList& components) const
    {
        for (const QString& id : components) {
            const QMap<QString, QByteArray> files = InstalledFiles(id);
            for (auto file = files.cbegin(); file != files.cend(); ++file) {
                EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
            }
        }
    }

    QStringList Rows(const QString& query) const { return SqliteRows(RunDatabaseFile(package), query); }
    QStringList Registered() const { return RegisteredIn(RunDatabaseFile(package)); }
    QStringList PackageCacheFolders() const
    {
        return QDir(RunPackagesCacheFolder(package)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // What a refused run must not change: the installed tree, every row of
    // the cache database, the back end's and the installer's caches.
    QString Machine() const
    {
        QStringList parts;
        for (const char* table : {"component", "component_owner", "install_dir", "package", "option"}) {
            parts << QString(table) + ": " + Rows(QString("SELECT * FROM ") + table + " ORDER BY 1").join("; ");
        }
        for (const QString& folder : {installDir, RunPackagesCacheFolder(package),
                                      QDir(package.Home()).filePath("machine/installer")}) {
            const TreeSnapshot tree = SnapshotTree(folder);
            for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
                if (!entry.key().startsWith("logs/")) {
                    parts << folder + "/" + entry.key() + " " + entry.value();
                }
            }
        }
        return parts.join('\n');
    }

    // The packages' states ("packages") of every state manifest the
    // installer keeps, by the manifest's place.
    QMap<QString, QString> RecordedPackageStates() const
    {
        QMap<QString, QString> states = RecordedStatesBelow(QDir(package.Home()).filePath("machine/installer"));
        for (QString& state : states) {
            const QJsonArray packages = QJsonDocument::fromJson(state.toUtf8()).object().value("packages").toArray();
            state = QString::fromUtf8(QJsonDocument(packages).toJson(QJsonDocument::Compact));
        }
        return states;
    }

    static QStringList WithProduct(QStringList ids)
    {
        ids << productId;
        ids.sort();
        return ids;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(SilentCycle, InstallModifyRepairRemove)
{
    const SilentRunResult install = Install({"--components", componentIds.join(':')});
    ExpectCleanEnd(install);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    ExpectContentOf(componentIds);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM component_owner"), QStringList{QString::number(componentIds.size() + 1)})
        << "the product and each of its components";
    EXPECT_EQ(Registered(), WithProduct(componentIds));

    // A repair of an intact installation, which loads the product from the
    // installer's cache rather than from the package, records the same
    // states and sizes.
    const QMap<QString, QString> recorded = RecordedPackageStates();
    ASSERT_FALSE(recorded.isEmpty());
    ExpectCleanEnd(Act("repair"));
    EXPECT_EQ(RecordedPackageStates(), recorded);

    // Modify: everything but the optional component stays as it was.
    const QStringList kept = {coreId, docsId, pluginsId};
    const QString samplesFolder = QDir(RunPackagesCacheFolder(package)).filePath(package.ObjectId(samplesId));
    ASSERT_TRUE(QFileInfo(samplesFolder).isDir());
    const TreeSnapshot keptTree = SnapshotTree(QDir(installDir).filePath("share"));
    const SilentRunResult modify = Act("modify", {"--components", kept.join(':')});
    ExpectCleanEnd(modify);
    EXPECT_EQ(Installed(), InstalledNames(kept));
    EXPECT_EQ(SnapshotTree(QDir(installDir).filePath("share")), keptTree);
    EXPECT_EQ(Registered(), WithProduct(kept));
    EXPECT_FALSE(IsPresent(samplesFolder)) << "the removed component's package cache goes with it";

    // Repair: the deleted file is back, with its content.
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    const SilentRunResult repair = Act("repair");
    ExpectCleanEnd(repair);
    EXPECT_EQ(Installed(), InstalledNames(kept));
    ExpectContentOf(kept);
    EXPECT_EQ(Registered(), WithProduct(kept)) << "a repair registers nothing new";

    const SilentRunResult remove = Act("remove");
    ExpectCleanEnd(remove);
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(Rows("SELECT * FROM component_owner"), QStringList());
    EXPECT_EQ(PackageCacheFolders(), QStringList());
    // The install made the folder and every folder in it ("share" with the
    // files of two components among them): none of them stays.
    EXPECT_FALSE(IsPresent(installDir)) << SnapshotTree(installDir).keys().join(' ').toStdString();
}

// Into a folder of the user's, holding a file and an empty "share" before
// the install: a modify that drops a component takes the folders only it
// made and keeps the ones another component's files are in; the removal
// leaves the folder as it was, with nothing the install made.
TEST_F(SilentCycle, TheRemovalLeavesTheUsersFolderAsItWas)
{
    installDir = QDir(package.Root()).filePath("mine");
    WriteFileAt(QDir(installDir).filePath("notes.txt"), "the user's");
    ASSERT_TRUE(QDir().mkpath(QDir(installDir).filePath("share")));
    const TreeSnapshot before = SnapshotTree(installDir);
    ExpectCleanEnd(Install({"--components", componentIds.join(':')}));
    ASSERT_TRUE(QFileInfo(QDir(installDir).filePath("share/doc/studio")).isDir());

    const QStringList kept = {coreId, pluginsId};
    ExpectCleanEnd(Act("modify", {"--components", kept.join(':')}));
    QStringList expected = InstalledNames(kept) << "notes.txt";
    expected.sort();
    EXPECT_EQ(Installed(), expected);
    EXPECT_FALSE(IsPresent(QDir(installDir).filePath("share/doc"))) << "only the dropped component put files there";
    EXPECT_TRUE(QFileInfo(QDir(installDir).filePath("share/studio")).isDir());

    ExpectCleanEnd(Act("remove"));
    EXPECT_EQ(SnapshotTree(installDir), before) << SnapshotTree(installDir).keys().join(' ').toStdString();
}

// Where the user points the install, and what of it must stay after the
// removal: a folder they had stays even when the install left it empty
// (also reached through a link), a folder the install made below a link of
// theirs goes and the link and its target stay.
struct ChosenFolder {
    const char* name;
    // Prepares the user's things below `root`; returns the installation
    // folder to name.
    QString (*prepare)(const QString& root);
    bool installFolderStays;
};

class SilentCycleIntoAChosenFolder : public SilentCycle, public ::testing::WithParamInterface<ChosenFolder> {};

TEST_P(SilentCycleIntoAChosenFolder, TheRemovalTakesOnlyAFolderTheInstallMade)
{
    const QString root = QDir(package.Root()).filePath("users");
    installDir = GetParam().prepare(root);
    const TreeSnapshot before = SnapshotTree(root);
    ExpectCleanEnd(Install({"--components", componentIds.join(':')}));
    EXPECT_EQ(Installed(), InstalledNames(componentIds));

    ExpectCleanEnd(Act("remove"));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(SnapshotTree(root), before) << SnapshotTree(root).keys().join(' ').toStdString();
    EXPECT_EQ(QFileInfo(installDir).isDir(), GetParam().installFolderStays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentCycleIntoAChosenFolder,
    ::testing::Values(
        ChosenFolder{"AnEmptyFolderOfTheUsers",
                     [](const QString& root) {
                         EXPECT_TRUE(QDir().mkpath(root + "/empty"));
                         return root + "/empty";
                     },
                     true},
        ChosenFolder{"ALinkToAnEmptyFolderOfTheUsers",
                     [](const QString& root) {
                         EXPECT_TRUE(QDir().mkpath(root + "/empty"));
                         EXPECT_TRUE(QFile::link(root + "/empty", root + "/link"));
                         return root + "/link";
                     },
                     true},
        ChosenFolder{"ANewFolderBelowALinkOfTheUsers",
                     [](const QString& root) {
                         EXPECT_TRUE(QDir().mkpath(root + "/empty"));
                         EXPECT_TRUE(QFile::link(root + "/empty", root + "/link"));
                         return root + "/link/product";
                     },
                     false},
        ChosenFolder{"ANewFolder",
                     [](const QString& root) {
                         EXPECT_TRUE(QDir().mkpath(root));
                         return root + "/product";
                     },
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Killed while its back end works, the installer is simply started again:
// the second run ends with what an uninterrupted one leaves.
TEST_F(SilentCycle, AnInstallKilledDuringItsBackEndRunsCompletesWhenStartedAgain)
{
    const QStringList all = {"--components", componentIds.join(':')};
    QString logs;
    const std::unique_ptr<QProcess> killed =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir) + all, logs);
    ASSERT_TRUE(killed->waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return !BackEndLogs(logs).isEmpty(); }, 120000)) << "no back-end run started";
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit);
    // The back-end run it had started goes on alone; the next run comes after.
    ASSERT_TRUE(WaitUntil([&] { return RunningBackEnds(package).isEmpty(); }, 120000));
    EXPECT_FALSE(Registered().contains(productId)) << "the product is registered last, by a run never started";

    const SilentRunResult again = Install(all);
    ExpectCleanEnd(again);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    ExpectContentOf(componentIds);
    EXPECT_EQ(Registered(), WithProduct(componentIds));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM component_owner"), QStringList{QString::number(componentIds.size() + 1)});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM install_dir"), QStringList{"1"});
    const QStringList caches = SqliteRows(RunDatabaseFile(package), "SELECT installer_cache_path FROM package");
    ASSERT_EQ(caches.size(), 1);
    const QByteArray state = ReadFile(QDir(caches.first()).filePath("state.json"));
    EXPECT_EQ(state.count("\"installState\": \"Installed\""), componentIds.size() + 1) << state.toStdString();

    // The folder the killed run made is known as made: the removal takes it.
    ExpectCleanEnd(Act("remove"));
    EXPECT_FALSE(IsPresent(installDir)) << SnapshotTree(installDir).keys().join(' ').toStdString();
}

// A download cache the user names may be a folder of theirs: what they put
// there stays through the install and the removal, and so does the folder
// itself, even left empty.
class SilentCycleWithTheUsersCache : public SilentCycle, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentCycleWithTheUsersCache, KeepsWhatTheUserPutThere)
{
    const bool empty = GetParam();
    const QString cache = QDir(package.Home()).filePath(empty ? "Downloads" : "my-cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    if (!empty) {
        WriteFileAt(QDir(cache).filePath("notes,v=1/keep.txt"), "the user's");
        WriteFileAt(QDir(cache).filePath(package.ObjectId(docsId) + "x/keep.txt"), "the user's");
        WriteFileAt(QDir(cache).filePath("readme.txt"), "the user's");
    }
    const TreeSnapshot before = SnapshotTree(cache);
    ExpectCleanEnd(Install({"--components", componentIds.join(':'), "--download-cache", cache}));
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        EXPECT_EQ(SnapshotTree(cache).value(entry.key()), entry.value()) << entry.key().toStdString();
    }
    ExpectCleanEnd(Act("remove"));
    EXPECT_EQ(Installed(), QStringList());
    ASSERT_TRUE(QFileInfo(cache).isDir()) << "the user's folder stays";
    EXPECT_EQ(SnapshotTree(cache), before) << "only what the runs made there went";
}

// A cache holding the user's files (a folder named like a package's among
// them), and an empty ~/Downloads named as the cache.
INSTANTIATE_TEST_SUITE_P(Caches, SilentCycleWithTheUsersCache, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EmptyDownloads" : "HoldingTheUsersFiles"; });

// The offline package named as the download cache would have the run write
// into the package, and its sweep empty it: the run is refused, the package
// kept whole, and it installs afterwards.
TEST_F(SilentCycle, ThePackageFolderAsTheDownloadCacheIsRefusedAndKeptWhole)
{
    const TreeSnapshot whole = SnapshotTree(package.PackageFolder());
    for (const QString& cache : {package.PackageFolder(), package.UnifiedPackageFolder(coreId),
                                 QFileInfo(package.PackageFolder()).absolutePath()}) {
        SCOPED_TRACE(cache.toStdString());
        const SilentRunResult refused = Install({"--download-cache", cache});
        EXPECT_NE(refused.exitCode, 0) << Describe(refused);
        ASSERT_FALSE(refused.mainLog.isEmpty()) << Describe(refused);
        EXPECT_TRUE(ReadFile(refused.mainLog).contains("is, holds or lies in the package folder")) << Describe(refused);
        // The user is told why, not only that the run failed.
        EXPECT_TRUE(refused.standardError.contains(
            QString("The download cache '%1' is, holds or lies in the package folder '%2'.")
                .arg(cache, package.PackageFolder())))
            << Describe(refused);
        EXPECT_EQ(SnapshotTree(package.PackageFolder()), whole);
        EXPECT_EQ(Installed(), QStringList());
    }
    ExpectCleanEnd(Install());
    EXPECT_EQ(SnapshotTree(package.PackageFolder()), whole);
}

// The package folder is only read: a byte the user changes there after the
// install changes nothing the installer keeps, and a repair without the
// server still restores from what it kept.
TEST_F(SilentCycle, AByteChangedInThePackageAfterTheInstallLeavesTheRepairWhole)
{
    ExpectCleanEnd(Install({"--components", componentIds.join(':')}));
    const TreeSnapshot whole = SnapshotTree(package.PackageFolder());
    for (const QString& id : componentIds) {
        QDirIterator files(package.UnifiedPackageFolder(id), QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            if (QFileInfo(file).fileName().startsWith("manifest.json")) {
                continue;
            }
            QFile changed(file);
            ASSERT_TRUE(changed.open(QIODevice::ReadWrite)) << file.toStdString();
            const QByteArray first = changed.read(1);
            ASSERT_TRUE(changed.seek(0));
            ASSERT_EQ(changed.write(QByteArray(1, char((first.isEmpty() ? 0 : first.at(0)) ^ 0x20))), 1);
        }
    }
    ASSERT_NE(SnapshotTree(package.PackageFolder()), whole);
    server.StopListening();
    const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    ExpectCleanEnd(Act("repair"));
    ExpectContentOf(componentIds);
}

// The installation folder chosen through a link above it, as a home or
// /opt kept on another disk: the folder is recorded as it lies on that disk,
// and every later run works there, the removal included, without touching
// what else the disk holds.
class SilentCycleThroughALink : public SilentCycle {
protected:
    SilentCycleThroughALink()
    {
        WriteFileAt(QDir(disk).filePath("user/notes.txt"), "the user's");
        EXPECT_TRUE(QFile::link(disk, linked));
        installDir = QDir(linked).filePath("studio");
    }

    QStringList OnDisk() const
    {
        return FilesBelow(QDir(disk).filePath("studio")).filter(QRegularExpression("^(?!logs/)"));
    }
    void ExpectTheUsersFilesKept() const
    {
        EXPECT_EQ(FilesBelow(QDir(disk).filePath("user")), QStringList{"notes.txt"});
        EXPECT_EQ(ReadFile(QDir(disk).filePath("user/notes.txt")), "the user's");
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
    }

    const QString disk = QDir(package.Root()).filePath("disk");
    const QString linked = QDir(package.Root()).filePath("linked");
};

TEST_F(SilentCycleThroughALink, InstallRepairModifyRemoveWorkOnTheLinkedDisk)
{
    ExpectCleanEnd(Install({"--components", componentIds.join(':')}));
    EXPECT_EQ(OnDisk(), InstalledNames(componentIds));
    EXPECT_EQ(Rows("SELECT path FROM install_dir"), QStringList{QDir(disk).filePath("studio")})
        << "the folder is recorded with the link followed";

    const QString deleted = QDir(disk).filePath("studio/share/doc/studio/guide.txt");
    ASSERT_TRUE(QFile::remove(deleted));
    ExpectCleanEnd(Act("repair"));
    EXPECT_TRUE(QFileInfo::exists(deleted));
    ExpectContentOf(componentIds);

    const QStringList kept = {coreId, docsId, pluginsId};
    ExpectCleanEnd(Act("modify", {"--components", kept.join(':')}));
    EXPECT_EQ(OnDisk(), InstalledNames(kept)) << "the dropped component's files are gone";
    EXPECT_EQ(Registered(), WithProduct(kept));

    ExpectCleanEnd(Act("remove"));
    EXPECT_EQ(OnDisk(), QStringList()) << "no file of the product is left";
    EXPECT_EQ(Rows("SELECT * FROM component_owner"), QStringList());
    ExpectTheUsersFilesKept();
    EXPECT_FALSE(IsPresent(QDir(disk).filePath("studio"))) << "nor any folder the install made there";
}

TEST_F(SilentCycleThroughALink, AnInstallKilledDuringItsBackEndRunsCompletesAndIsRemoved)
{
    const QStringList all = {"--components", componentIds.join(':')};
    QString logs;
    const std::unique_ptr<QProcess> killed =
        runs.Start(runs.ActionArguments("install", productId, productVersion, installDir) + all, logs);
    ASSERT_TRUE(killed->waitForStarted());
    ASSERT_TRUE(WaitUntil([&] { return !BackEndLogs(logs).isEmpty(); }, 120000)) << "no back-end run started";
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    ASSERT_TRUE(WaitUntil([&] { return RunningBackEnds(package).isEmpty(); }, 120000));

    ExpectCleanEnd(Install(all));
    EXPECT_EQ(OnDisk(), InstalledNames(componentIds));
    ExpectCleanEnd(Act("remove"));
    EXPECT_EQ(OnDisk(), QStringList());
    ExpectTheUsersFilesKept();
}

// A user without administrator rights installs into the per-user cache
// database and caches below their home.
TEST_F(SilentCycle, AnUnprivilegedUserInstallsIntoTheirOwnDatabaseAndCaches)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "taking another user needs root";
    }
    constexpr unsigned nobody = 65534;
    // The user's own package, home and folders, as after a download.
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(nobody), package.Root()}), 0);
    runs.RunAs(nobody, nobody);
    const ReachableBuildFiles reachable(package);

    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir),
                 reachable.Adjust(runs.Environment()));
    ExpectCleanEnd(install);
    const QStringList defaults = {coreId, docsId, pluginsId};
    EXPECT_EQ(Installed(), InstalledNames(defaults));
    EXPECT_EQ(QFileInfo(QDir(installDir).filePath("bin/studio")).ownerId(), nobody);

    const QString database = package.DatabaseFile(TestPackage::Role::PerUser);
    EXPECT_EQ(QFileInfo(database).ownerId(), nobody);
    EXPECT_EQ(RegisteredIn(database), WithProduct(defaults));
    EXPECT_FALSE(IsPresent(package.DatabaseFile(TestPackage::Role::PerMachine)));
    const QDir caches(package.UnifiedPackagesCacheFolder(TestPackage::Role::PerUser));
    for (const QString& id : WithProduct(defaults)) {
        EXPECT_TRUE(QFileInfo(caches.filePath(package.ObjectId(id))).isDir()) << id.toStdString();
    }
    EXPECT_FALSE(IsPresent(package.UnifiedPackagesCacheFolder(TestPackage::Role::PerMachine)));
}

// A user runs an installer that is not theirs: one shipped on a medium or in
// a folder of root's, or one that another user unpacked. Its programs are
// only read; the back end runs from the user's checked copy when its owner
// could change it, and that copy still finds the signed files of its folder.
struct ShippedBy {
    const char* name;
    unsigned owner;
    bool checkedCopyRuns;
};

class SilentCycleWithAnInstallerOfAnother : public SilentCycle, public ::testing::WithParamInterface<ShippedBy> {};

TEST_P(SilentCycleWithAnInstallerOfAnother, InstallsAndRemovesForTheUser)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "taking other users needs root";
    }
    constexpr unsigned nobody = 65534;
    const ShippedBy shipped = GetParam();
    // Its folders (the temporary one too) made before they are the user's.
    const QProcessEnvironment environment = runs.Environment();
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(nobody), package.Root()}), 0);
    for (const QString& folder : {package.InstallerFolder(), package.StowkeeperFolder()}) {
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(shipped.owner), folder}), 0);
    }
    runs.RunAs(nobody, nobody);
    const ReachableBuildFiles reachable(package);

    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir),
                                             reachable.Adjust(environment));
    ExpectCleanEnd(install);
    const QStringList defaults = {coreId, docsId, pluginsId};
    EXPECT_EQ(Installed(), InstalledNames(defaults));
    EXPECT_EQ(QFileInfo(QDir(installDir).filePath("bin/studio")).ownerId(), nobody);
    EXPECT_EQ(ReadFile(install.mainLog).contains("its checked copy runs"), shipped.checkedCopyRuns)
        << install.mainLog.toStdString();

    const SilentRunResult remove =
        runs.Run(runs.ActionArguments("remove", productId, productVersion), reachable.Adjust(environment));
    EXPECT_EQ(remove.exitCode, 0) << Describe(remove);
    EXPECT_EQ(Installed(), QStringList());
    // The installer of another owner is left where it is.
    EXPECT_TRUE(QFileInfo(package.InstallerProgram()).isFile());
    EXPECT_TRUE(QFileInfo(package.StowkeeperProgram()).isFile());
}

INSTANTIATE_TEST_SUITE_P(Owners, SilentCycleWithAnInstallerOfAnother,
                         ::testing::Values(ShippedBy{"Root", 0, false}, ShippedBy{"AnotherUser", 47021, true}),
                         [](const ::testing::TestParamInfo<ShippedBy>& info) { return std::string(info.param.name); });

// Root run with the data folder of a user in its environment (sudo -E):
// the back end's session folder goes to root's own data folder. Made in the
// user's, it would be root's folder in a folder the user can swap, and the
// user's own later runs could not make their session folder there.
TEST_F(SilentCycle, ARootRunLeavesTheDataFolderOfAUserAsItWas)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "the case is root's";
    }
    const QString usersData = QDir(package.Root()).filePath("users-home/.local/share");
    ASSERT_TRUE(QDir().mkpath(usersData));
    ASSERT_EQ(QProcess::execute("chown", {"-R", "47021:47021", QDir(package.Root()).filePath("users-home")}), 0);
    QProcessEnvironment environment = runs.Environment();
    environment.insert("XDG_DATA_HOME", usersData);

    ExpectCleanEnd(runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment));
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    ExpectCleanEnd(runs.Run(runs.ActionArguments("remove", productId, productVersion), environment));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(QDir(usersData).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// An older build's root run (sudo -E) left root's session folder in a
// user's data folder. The user cannot use it nor delete it, only move it out
// of the way: the refusal says so, naming the folder to move, and once it is
// moved the same command installs.
TEST_F(SilentCycle, AUserWhoseDataFolderHoldsRootsSessionsIsToldWhatToMove)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "taking another user needs root";
    }
    constexpr unsigned nobody = 65534;
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(nobody), package.Root()}), 0);
    const QString rootsFolder = QDir(package.Home()).filePath(".local/share/zolva");
    ASSERT_TRUE(QDir().mkpath(rootsFolder + "/sessions"));
    ASSERT_TRUE(QFile::setPermissions(rootsFolder + "/sessions", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(QProcess::execute("chown", {QString("%1:%1").arg(nobody), QFileInfo(rootsFolder).absolutePath()}), 0);
    runs.RunAs(nobody, nobody);
    const ReachableBuildFiles reachable(package);
    const QProcessEnvironment environment = reachable.Adjust(runs.Environment());

    const SilentRunResult refused =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment);
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    EXPECT_TRUE(refused.standardError.contains(
        QString("'%1' is not yours (it belongs to user 0): move it out of the way, for instance with mv '%1' '%1.old', "
                "or ask that user to remove it.")
            .arg(rootsFolder)))
        << Describe(refused);
    EXPECT_EQ(Installed(), QStringList()) << Describe(refused);

    ASSERT_EQ(RunAsUser(nobody, nobody, [&] { return ::rename(QFile::encodeName(rootsFolder).constData(),
                                                              QFile::encodeName(rootsFolder + ".old").constData()); }),
              0);
    ExpectCleanEnd(runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment));
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
}

// A component's folder of the package that the user cannot read: the
// install fails, saying that this folder cannot be written (where the file
// it needs had to be fetched to), not only a general line, and nothing is
// installed.
TEST_F(SilentCycle, AnUnreadableFolderOfThePackageIsNamedAsTheReason)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "taking another user needs root";
    }
    constexpr unsigned nobody = 65534;
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(nobody), package.Root()}), 0);
    const QString unreadable = package.UnifiedPackageFolder(docsId);
    ASSERT_TRUE(QFile::setPermissions(unreadable, QFile::WriteOwner));
    runs.RunAs(nobody, nobody);
    const ReachableBuildFiles reachable(package);

    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir),
                 reachable.Adjust(runs.Environment()));
    QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::string told = install.standardOutput.toStdString() + install.standardError.toStdString();
    EXPECT_EQ(install.exitCode, 1) << told;
    EXPECT_FALSE(install.standardError.contains("The product's packages could not be loaded")) << told;
    EXPECT_TRUE(install.standardError.contains(QString("The folder '%1' cannot be written: Permission denied.")
                                                   .arg(QDir::toNativeSeparators(unreadable))))
        << told;
    EXPECT_EQ(Installed(), QStringList()) << told;
}

// Entries below `root` (itself included) that users other than their owner
// may change: writable by group or others, links aside.
QStringList WritableByOthers(const QString& root)
{
    QStringList found;
    const auto check = [&](const QString& path) {
        const QFileInfo info(path);
        if (!info.isSymLink() && (info.permissions() & (QFile::WriteGroup | QFile::WriteOther))) {
            found << path + " " + QString::number(int(info.permissions()), 16);
        }
    };
    check(root);
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        check(entries.next());
    }
    return found;
}

// Restores the file-creation mask it replaced.
class FileCreationMask {
public:
    explicit FileCreationMask(mode_t mask) : previous(umask(mask)) {}
    ~FileCreationMask() { umask(previous); }
    FileCreationMask(const FileCreationMask&) = delete;
    FileCreationMask& operator=(const FileCreationMask&) = delete;

private:
    const mode_t previous;
};

// Started with a mask that leaves every new file writable by everyone, the
// runs still keep the database, the file lists, the state manifests, the
// caches and the installed product to their owner: another user could
// otherwise steer what the next run trusts or deletes.
TEST_F(SilentCycle, AnInstallUnderAnOpenFileCreationMaskLeavesNothingWritableByOthers)
{
    const QString machine = QDir(package.Home()).filePath("machine");
    {
        const FileCreationMask open(0);
        ExpectCleanEnd(Install({"--components", componentIds.join(':')}));
        const QString deleted = QDir(installDir).filePath("share/doc/studio/guide.txt");
        ASSERT_TRUE(QFile::remove(deleted));
        ExpectCleanEnd(Act("repair"));
        ASSERT_TRUE(QFileInfo::exists(deleted));
    }
    ASSERT_TRUE(QFileInfo::exists(RunDatabaseFile(package)));
    ASSERT_FALSE(SnapshotTree(RunPackagesCacheFolder(package)).isEmpty());
    EXPECT_EQ(WritableByOthers(machine), QStringList());
    EXPECT_EQ(WritableByOthers(installDir), QStringList());
}

struct RefusedCase {
    const char* name;
    int code;
    QString message; // "%1": the package folder
    // What the log holds as the reason, printed beside the message; empty
    // when the message is the whole reason.
    QString reason;
};

class SilentRefusal : public SilentCycle, public ::testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override
    {
        const SilentRunResult install = Install();
        ASSERT_EQ(install.exitCode, 0) << Describe(install);
    }

    SilentRunResult RunCase(const std::string& name) const
    {
        if (name == "WithoutTheLicence") {
            QStringList arguments = runs.ActionArguments("install", productId, productVersion, installDir);
            arguments.removeAt(arguments.indexOf("--eula") + 1);
            arguments.removeOne("--eula");
            return runs.Run(arguments);
        }
        if (name == "ChangedBackEnd") {
            const QString program = package.StowkeeperProgram();
            const QByteArray original = ReadFile(program);
            WriteFileAt(program, original + "changed");
            const SilentRunResult run = Install();
            WriteFileAt(program, original);
            return run;
        }
        if (name == "DownloadOnlyWithoutBootstrapper") {
            return runs.Run(runs.ActionArguments("downloadonly", productId, productVersion) +
                            QStringList{"--product-ver", productVersion, "--package-path", package.PackageFolder(), "--download-dir",
                                        QDir(package.Root()).filePath("downloads")});
        }
        if (name == "MissingBackEnd") {
            const QString folder = QFileInfo(package.StowkeeperManifestPath()).absolutePath();
            EXPECT_TRUE(QFile::rename(folder, folder + ".away"));
            const SilentRunResult run = Install();
            EXPECT_TRUE(QFile::rename(folder + ".away", folder));
            return run;
        }
        if (name == "PackagePathIsAFile") {
            QStringList arguments = runs.ActionArguments("install", productId, productVersion, installDir);
            arguments[arguments.indexOf("--package-path") + 1] = package.PackageManifestPath();
            return runs.Run(arguments);
        }
        if (name == "UnknownProduct") {
            return runs.Run(runs.ActionArguments("install", "zolva.nothing", productVersion, installDir));
        }
        if (name == "MissingSignature" || name == "MissingPackageFolder") {
            const QString moved = name == "MissingSignature" ? package.PackageManifestPath() + ".sig"
                                                             : package.PackageFolder();
            EXPECT_TRUE(QFile::rename(moved, moved + ".away"));
            const SilentRunResult run = Install();
            EXPECT_TRUE(QFile::rename(moved + ".away", moved));
            return run;
        }
        if (name == "TamperedSignature") {
            const QString signature = package.PackageManifestPath() + ".sig";
            const QByteArray original = ReadFile(signature);
            QByteArray spoilt = original;
            spoilt[spoilt.size() / 2] = char(spoilt[spoilt.size() / 2] ^ 0x55);
            WriteFileAt(signature, spoilt);
            const SilentRunResult run = Install();
            WriteFileAt(signature, original);
            return run;
        }
        return Install(); // the product is installed already
    }
};

TEST_P(SilentRefusal, LosesNothing)
{
    const QString before = Machine();
    const SilentRunResult run = RunCase(GetParam().name);
    EXPECT_EQ(run.exitCode, GetParam().code) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(GetParam().code));
    const QString message =
        GetParam().message.contains("%1") ? GetParam().message.arg(package.PackageFolder()) : GetParam().message;
    // A refusal is told on the standard error, with the log folder.
    EXPECT_TRUE(run.standardError.contains(message)) << Describe(run);
    EXPECT_TRUE(run.standardError.contains(QDir::toNativeSeparators(run.logFolder))) << Describe(run);
    EXPECT_FALSE(run.standardOutput.contains(message)) << Describe(run);
    const QString reason =
        GetParam().reason.contains("%1") ? GetParam().reason.arg(package.PackageFolder()) : GetParam().reason;
    EXPECT_TRUE(run.standardError.contains(reason)) << Describe(run);
    EXPECT_EQ(Machine(), before);
    EXPECT_FALSE(run.selfRemovalStarted) << "the installed product keeps its installer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentRefusal,
    ::testing::Values(
        RefusedCase{"WithoutTheLicence", 3, "The license agreement was not accepted. Pass --eula accept to accept it.",
                    ""},
        // The back end no longer matches the checksum its signed manifest gives.
        RefusedCase{"ChangedBackEnd", 1, "The installer failed: Failed to validate stowkeeper executable checksum.",
                    "Failed to validate integrity of stowkeeper executable file"},
        // The package names no bootstrapper to download with the packages.
        RefusedCase{"DownloadOnlyWithoutBootstrapper", 1, "The installer finished with code 1.",
                    "This package includes no bootstrapper, so its products cannot be downloaded for a later "
                    "installation (download only)"},
        // The back end's folder is gone: told as missing where it was looked for.
        RefusedCase{"MissingBackEnd", 1, "The back end (stowkeeper) is missing: the folder '", "does not exist."},
        RefusedCase{"UnknownProduct", 1, "The product 'zolva.nothing 2024.1' was not found in the package", ""},
        RefusedCase{"TamperedSignature", 1, "The package '%1' could not be loaded.",
                    "does not match its signature file"},
        RefusedCase{"MissingSignature", 1, "The package '%1' could not be loaded.", "has no signature file '"},
        RefusedCase{"MissingPackageFolder", 1, "The package '%1' could not be loaded.",
                    "The package folder '%1' does not exist."},
        RefusedCase{"PackagePathIsAFile", 1, "is a file, not a package folder.", ""},
        RefusedCase{"SecondInstall", 1, "The product 'Zolva Studio 2024.1' is already installed.", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ZolvaInstaller::Testing

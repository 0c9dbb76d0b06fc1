// When the installer removes itself, as users meet it: silent runs of a copy
// of the built installer with the real back end on the shipped layout (the
// installer's and the back end's folders each with their signed file list).
// Runs that refuse, list or fail on a machine with nothing installed leave
// both folders whole; a second installer refused by the lock of a running
// one removes nothing; removing the last product takes the installer's own
// files and caches and nothing of the user's.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/process_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <signal.h>

namespace ZolvaInstaller::Testing {
namespace self_removal_end_to_end_test {
namespace {

using namespace OfflineProduct;

// The empty folders below `root` (relative to it, sorted), links not followed.
QStringList EmptyFoldersBelow(const QString& root)
{
    QStringList empty;
    QDirIterator folders(root, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QFileInfo folder = folders.nextFileInfo();
        if (!folder.isSymLink() &&
            QDir(folder.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            empty << QDir(root).relativeFilePath(folder.filePath());
        }
    }
    empty.sort();
    return empty;
}

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
            "\nlog: " + run.mainLog)
        .toStdString();
}

class SelfRemovalEndToEnd : public ::testing::Test {
public:
    std::unique_ptr<QProcess> StartHeldInstall();
    void LetHeldInstallEnd(QProcess& first) const;

    QStringList InstallArguments() const
    {
        return runs.ActionArguments("install", productId, productVersion, installDir);
    }
    QStringList RemoveArguments() const { return runs.ActionArguments("remove", productId, productVersion); }

protected:
    SelfRemovalEndToEnd() { ServePackageFolder(server, package); }

    SilentRunResult Install(const QStringList& extra = {}) const { return runs.Run(InstallArguments() + extra); }

    // Every file of the installer's and the back end's folders.
    QString ProgramFolders() const
    {
        QStringList parts;
        for (const QString& folder : {package.InstallerFolder(), package.StowkeeperFolder()}) {
            const TreeSnapshot tree = SnapshotTree(folder);
            for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
                parts << folder + "/" + entry.key() + " " + entry.value();
            }
        }
        return parts.join('\n');
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }
    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT c.id FROM component_owner o JOIN component c ON "
                                                    "c.record_id = o.component ORDER BY c.id");
    }
    // The components an installation without a choice installs, with the product.
    static QStringList DefaultRegistration()
    {
        QStringList ids{coreId, docsId, pluginsId, productId};
        ids.sort();
        return ids;
    }

    // An installation as a user makes it once the mistake is mended.
    void ExpectAnInstallSucceeds() const
    {
        const SilentRunResult install = Install();
        EXPECT_EQ(install.exitCode, 0) << Describe(install);
        EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
        EXPECT_EQ(Registered(), DefaultRegistration());
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

struct RefusalCase {
    const char* name;
    int code;
    // The run's arguments, and what it spoils first (put back after the run).
    std::function<QStringList(const SelfRemovalEndToEnd&, const TestPackage&)> arguments;
    std::function<std::function<void()>(HttpTestServer&, const TestPackage&)> spoil = {};
};

void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class SelfRemovalRefusal : public SelfRemovalEndToEnd, public ::testing::WithParamInterface<RefusalCase> {};

QStringList Without(QStringList arguments, const QString& option)
{
    const qsizetype at = arguments.indexOf(option);
    if (at >= 0) {
        arguments.remove(at, 2);
    }
    return arguments;
}

QStringList Replaced(QStringList arguments, const QString& option, const QString& value)
{
    arguments[arguments.indexOf(option) + 1] = value;
    return arguments;
}

// Takes a file away until the returned function puts it back.
std::function<void()> Hide(const QString& file)
{
    const QByteArray content = ReadFile(file);
    QFile::remove(file);
    return [file, content] { WriteFileAt(file, content); };
}

TEST_P(SelfRemovalRefusal, LeavesTheInstallerAndTheBackEndWhole)
{
    const QString before = ProgramFolders();
    const std::function<void()> restore =
        GetParam().spoil ? GetParam().spoil(server, package) : std::function<void()>();
    const SilentRunResult run = runs.Run(GetParam().arguments(*this, package));
    if (restore) {
        restore();
    }
    EXPECT_EQ(run.exitCode, GetParam().code) << Describe(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(GetParam().code));
    EXPECT_FALSE(run.selfRemovalStarted) << Describe(run);
    EXPECT_EQ(ProgramFolders(), before);
    // Nothing of a first install that failed or was refused stays, the
    // folder made for it included.
    EXPECT_FALSE(IsPresent(installDir)) << FilesBelow(installDir).join(", ").toStdString();
    ExpectAnInstallSucceeds();
}

using Self = const SelfRemovalEndToEnd&;
using Package = const TestPackage&;

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfRemovalRefusal,
    ::testing::Values(
        RefusalCase{"WithoutTheLicence", 3,
                    [](Self self, Package) { return Without(self.InstallArguments(), "--eula"); }},
        RefusalCase{"WithoutAProduct", 3,
                    [](Self self, Package) { return Without(self.InstallArguments(), "--product-id"); }},
        RefusalCase{
            "UnknownProduct", 1,
            [](Self self, Package) { return Replaced(self.InstallArguments(), "--product-id", "zolva.nothing"); }},
        RefusalCase{"UnknownVersion", 1,
                    [](Self self, Package) { return Replaced(self.InstallArguments(), "--product-ver", "9.9"); }},
        RefusalCase{"MissingPackageFolder", 1,
                    [](Self self, Package package) {
                        return Replaced(self.InstallArguments(), "--package-path", package.Root() + "/nothing");
                    }},
        RefusalCase{"MissingSignature", 1, [](Self self, Package) { return self.InstallArguments(); },
                    [](HttpTestServer&, Package package) { return Hide(package.PackageManifestPath() + ".sig"); }},
        // Neither the package folder nor the server has the signature.
        RefusalCase{"UnsignedComponent", 1, [](Self self, Package) { return self.InstallArguments(); },
                    [](HttpTestServer& server, Package package) {
                        const QString signature = package.ManifestPath(docsId) + ".sig";
                        server.AddFault(
                            ("/package/" + QDir(package.PackageFolder()).relativeFilePath(signature)).toUtf8(),
                            HttpFault::WithStatus(404));
                        const std::function<void()> restore = Hide(signature);
                        return [&server, restore] {
                            restore();
                            server.ClearFaults();
                        };
                    }},
        RefusalCase{"UnknownComponent", 3,
                    [](Self self, Package) {
                        return self.InstallArguments() + QStringList{"--components", "zolva.studio.nothing"};
                    }},
        RefusalCase{"UnusableInstallDir", 1,
                    [](Self self, Package package) {
                        WriteFileAt(package.Root() + "/a-file", "not a folder");
                        return Replaced(self.InstallArguments(), "--install-dir", package.Root() + "/a-file/install");
                    }},
        // Only the server has the payloads, and one of them fails: the run
        // ends and what it did is rolled back.
        RefusalCase{"FailedDownload", 1, [](Self self, Package) { return self.InstallArguments(); },
                    [](HttpTestServer& server, Package package) {
                        RemovePayloadsFromPackage(package);
                        server.AddFault(("/package/" + package.PayloadUrlPath(pluginsId, "plugins.cup")).toUtf8(),
                                        HttpFault::WithStatus(404));
                        return [&server] { server.ClearFaults(); };
                    }},
        // Nothing was ever installed here: no removal of this installer's
        // is left to finish.
        RefusalCase{"RemoveOnAFreshMachine", 1, [](Self self, Package) { return self.RemoveArguments(); }},
        // A mark of a self-removal that no removal of this installer wrote
        // (planted, or another installer's) counts for nothing.
        RefusalCase{"RemoveOnAFreshMachineWithAPlantedMark", 1,
                    [](Self self, Package) { return self.RemoveArguments(); },
                    [](HttpTestServer&, Package package) {
                        const QString id = QJsonDocument::fromJson(ReadFile(QDir(package.InstallerFolder())
                                                                                .filePath("installer.json")))
                                               .object()
                                               .value("id")
                                               .toString();
                        EXPECT_FALSE(id.isEmpty());
                        const QString mark =
                            QDir(package.Home()).filePath(".local/share/zolva/sessions/" + id + ".self-removal");
                        WriteFileAt(mark, "/somewhere/else\n/another/cache.db\n");
                        return std::function<void()>([mark] { QFile::remove(mark); });
                    }},
        RefusalCase{"ListProducts", 0,
                    [](Self, Package package) {
                        return QStringList{"--list-products", "--package-path", package.PackageFolder()};
                    }},
        RefusalCase{"ListComponents", 0,
                    [](Self, Package package) {
                        return QStringList{"--list-components", "--package-path", package.PackageFolder(),
                                           "--product-id",      productId,        "--product-ver",
                                           productVersion};
                    }},
        RefusalCase{"ListInstances", 0, [](Self, Package) { return QStringList{"--list-instances"}; }},
        RefusalCase{"ConsentText", 0,
                    [](Self, Package) { return QStringList{"--show-zolva-sw-improvement-program-consent"}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second installer started while the first one's back end works is
// refused by the lock and removes nothing; the first then ends as if it
// had been alone. The first one's back end is held (stopped at its first
// log line) until the second has ended.
// An install whose back end stops itself at its first log line, and stays
// stopped until LetHeldInstallEnd; null (with the failure recorded) when its
// back end never ran.
std::unique_ptr<QProcess> SelfRemovalEndToEnd::StartHeldInstall()
{
    QProcessEnvironment held = runs.Environment();
    held.insert("LD_PRELOAD", held.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY);
    held.insert("ZOLVA_FAULT_KILL_AT", "1");
    held.insert("ZOLVA_FAULT_PATH", "/stk.");
    held.insert("ZOLVA_FAULT_STOP", "1");
    QString firstLogs;
    std::unique_ptr<QProcess> first = runs.Start(InstallArguments(), held, firstLogs);
    if (!first->waitForStarted()) {
        ADD_FAILURE() << "the first installer did not start";
        return nullptr;
    }
    const auto stoppedBackEnd = [&] {
        for (const qint64 id : RunningBackEnds(package)) {
            if (IsStopped(id)) {
                return true;
            }
        }
        return false;
    };
    WaitUntil([&] { return stoppedBackEnd() || first->state() == QProcess::NotRunning; }, 120000);
    if (!stoppedBackEnd()) {
        ADD_FAILURE() << "the first installer's back end never ran";
        return nullptr;
    }
    return first;
}

// Every back-end run of the held installer stops once; each goes on, and
// the installer ends.
void SelfRemovalEndToEnd::LetHeldInstallEnd(QProcess& first) const
{
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const qint64 id : RunningBackEnds(package)) {
                if (IsStopped(id)) {
                    ::kill(pid_t(id), SIGCONT);
                }
            }
            return first.state() == QProcess::NotRunning;
        },
        300000));
}

TEST_F(SelfRemovalEndToEnd, ASecondInstallerRefusedByTheLockRemovesNothing)
{
    const QString before = ProgramFolders();
    const std::unique_ptr<QProcess> first = StartHeldInstall();
    ASSERT_TRUE(first);

    const SilentRunResult second = Install();
    EXPECT_EQ(second.exitCode, 1) << Describe(second);
    EXPECT_TRUE((second.standardOutput + second.standardError).contains("Another installer is running"))
        << Describe(second);
    EXPECT_FALSE(second.selfRemovalStarted) << Describe(second);
    EXPECT_EQ(ProgramFolders(), before);

    LetHeldInstallEnd(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardOutput().toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    for (const QString& id : {coreId, docsId, pluginsId}) {
        const QMap<QString, QByteArray> files = InstalledFiles(id);
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
        }
    }
    EXPECT_EQ(Registered(), DefaultRegistration());
    EXPECT_EQ(ProgramFolders(), before);
}

// The lock lies beside the state it guards, not in a runtime folder: a
// second installer of another session (its own runtime and temporary
// folders, as under sudo, cron or a service) over the same state is refused
// while the first works, and the first ends as if it had been alone.
TEST_F(SelfRemovalEndToEnd, ASecondInstallerWithAnotherRuntimeFolderIsRefused)
{
    const std::unique_ptr<QProcess> first = StartHeldInstall();
    ASSERT_TRUE(first);

    QProcessEnvironment elsewhere = runs.Environment();
    const QString runtime = QDir(package.Root()).filePath("other-session/runtime");
    const QString temporary = QDir(package.Root()).filePath("other-session/tmp");
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temporary));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    elsewhere.insert("XDG_RUNTIME_DIR", runtime);
    elsewhere.insert("TMPDIR", temporary);
    ASSERT_NE(elsewhere.value("XDG_RUNTIME_DIR"), runs.Environment().value("XDG_RUNTIME_DIR"));
    const SilentRunResult second = runs.Run(InstallArguments(), elsewhere);
    EXPECT_EQ(second.exitCode, 1) << Describe(second);
    EXPECT_TRUE((second.standardOutput + second.standardError).contains("Another installer is running"))
        << Describe(second);
    EXPECT_EQ(FilesBelow(runtime), QStringList()) << "no lock of its own in its runtime folder";

    LetHeldInstallEnd(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardOutput().toStdString();
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_EQ(Registered(), DefaultRegistration());
}

// Removing the last product takes the installer's and the back end's listed
// files, the installer's cache, the empty cache database and its shared
// manifest; a file of the user's beside the installer, the folder holding
// the installer, a file in the cache folder of the program's own name, and
// a folder the user hands in as a location on the command line all stay.
// No folder the runs made is left empty (caches of downloads and packages,
// the back end's scratch folder) but the state folder that holds them, and
// every empty folder that was there before stays.
// The removal checks the executable the self-removing copy runs while the
// packages go; the copy then starts on that check, the file unchanged,
// without hashing the executable again.
TEST_F(SelfRemovalEndToEnd, TheCopyStartsOnTheCheckTheRemovalMadeAhead)
{
    ASSERT_EQ(Install().exitCode, 0);
    const QString program = QFileInfo(package.InstallerProgram()).canonicalFilePath();
    const SilentRunResult remove = runs.Run(RemoveArguments());
    ASSERT_EQ(remove.exitCode, 0) << Describe(remove);
    ASSERT_TRUE(remove.selfRemovalStarted) << Describe(remove);
    EXPECT_EQ(remove.selfRemovalClosingLine, InstallerClosingLine(0)) << remove.selfRemovalLog.toStdString();

    const QStringList lines = QString::fromUtf8(ReadFile(remove.mainLog)).split('\n');
    const auto firstAt = [&](const QString& text) {
        return std::find_if(lines.cbegin(), lines.cend(), [&](const QString& line) { return line.contains(text); }) -
               lines.cbegin();
    };
    const QString hashed = "'" + program + "' checksum is";
    const QString passed = "'" + program + "' passed this check earlier in this run and is unchanged.";
    EXPECT_EQ(lines.filter(hashed).size(), 1) << "hashed once";
    EXPECT_EQ(lines.filter(passed).size(), 1);
    EXPECT_LT(firstAt(passed), firstAt("<SelfRemove> Started installer"));
}

TEST_F(SelfRemovalEndToEnd, RemovingTheLastProductTakesOnlyTheInstallersOwn)
{
    const QString usersEmpty = package.Root() + "/documents/empty";
    ASSERT_TRUE(QDir().mkpath(usersEmpty));
    // The runs' temporary folder is the user's, there before.
    package.InstallerEnvironment();
    const QStringList emptyBefore = EmptyFoldersBelow(package.Root());
    ASSERT_TRUE(emptyBefore.contains("documents/empty"));
    ASSERT_EQ(Install().exitCode, 0);
    const QString database = RunDatabaseFile(package);
    const QString installerCache =
        QDir(package.Home())
            .filePath(IsPresent(package.Home() + "/machine/installer/cache") ? "machine/installer/cache/zolva.installer"
                                                                             : "user/installer/cache/zolva.installer");
    ASSERT_TRUE(QFileInfo(installerCache).isDir());
    ASSERT_TRUE(QFileInfo(database).isFile());
    const QString besideInstaller = package.InstallerFolder() + "/notes.txt";
    const QString cacheOfTheName = package.Home() + "/.cache/installer/kept.txt";
    const QString handedIn = package.Root() + "/documents/letter.txt";
    for (const QString& file : {besideInstaller, cacheOfTheName, handedIn}) {
        WriteFileAt(file, "the user's");
    }
    const QString handedInFolder = QFileInfo(handedIn).absolutePath();

    const SilentRunResult remove = runs.Run(runs.ActionArguments("remove", productId, productVersion) +
                                            QStringList{"--property", "installerCacheLocation=" + handedInFolder,
                                                        "--property", "applicationCacheLocation=" + handedInFolder});
    ASSERT_EQ(remove.exitCode, 0) << Describe(remove);
    ASSERT_TRUE(remove.selfRemovalStarted) << Describe(remove);
    EXPECT_EQ(remove.selfRemovalClosingLine, InstallerClosingLine(0)) << remove.selfRemovalLog.toStdString();
    EXPECT_EQ(Installed(), QStringList());

    EXPECT_EQ(SnapshotTree(package.InstallerFolder()).keys(), QStringList{"notes.txt"});
    EXPECT_FALSE(IsPresent(package.StowkeeperFolder()));
    EXPECT_FALSE(IsPresent(installerCache));
    EXPECT_FALSE(IsPresent(database));
    EXPECT_FALSE(IsPresent(QFileInfo(database).absolutePath() + "/shared.json"));
    // The locks beside the database went with it: they keep no folder.
    for (const char* lock : {".installer_lock_file", ".stowkeeper_lock_file"}) {
        EXPECT_FALSE(IsPresent(QFileInfo(database).absolutePath() + "/" + lock)) << lock;
    }
    EXPECT_TRUE(QFileInfo(package.Root()).isDir());
    QStringList leftEmpty = EmptyFoldersBelow(package.Root());
    leftEmpty.removeIf([&](const QString& folder) { return emptyBefore.contains(folder); });
    // The state folder holding the database's folder stays: nothing tells
    // whether a run made it. So does the back end's session folder in the
    // user's data folder, which the runs of every installer of the user share.
    const QString stateFolder = QFileInfo(QFileInfo(database).absolutePath()).absolutePath();
    QStringList expectedEmpty{QDir(package.Root()).relativeFilePath(stateFolder), "home/.local/share/zolva/sessions"};
    expectedEmpty.sort();
    EXPECT_EQ(leftEmpty, expectedEmpty);
    EXPECT_TRUE(QFileInfo(usersEmpty).isDir());
    for (const QString& file : {besideInstaller, cacheOfTheName, handedIn}) {
        EXPECT_EQ(ReadFile(file), "the user's") << file.toStdString();
    }
    const QString log = QString::fromUtf8(ReadFile(remove.mainLog));
    EXPECT_FALSE(log.contains(handedInFolder + "' for removal")) << "handed-in paths never reach the list";
}

} // namespace
} // namespace self_removal_end_to_end_test
} // namespace ZolvaInstaller::Testing

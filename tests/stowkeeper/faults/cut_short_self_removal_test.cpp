// A removal of the last product killed after its work: the next removal
// run, refused because nothing is installed, finishes what the killed one
// left. Killed in the self-removal, whatever the killed copy had taken
// already (the caches, or the installer itself, which the user then fetches
// again as shipped); killed after the back end unregistered the product and
// before the product's caches, the user logs' copies and the installation
// folder the install made, the installer's copy of the package and the
// download cache went: that rerun completes the removal and says so.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/orphans.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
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

class CutShortRemoval : public ::testing::Test {
protected:
    CutShortRemoval() { ServePackageFolder(server, package); }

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

    // What an uninterrupted removal leaves of the installer and the back
    // end (in `left`), then the machine with the product installed again by
    // the installer as shipped.
    void InstallAfterAnUninterruptedRemoval(QStringList& left) const
    {
        ASSERT_TRUE(SaveFolders(Programs(), Shipped()));
        ASSERT_EQ(runs.Run(install).exitCode, 0);
        ASSERT_EQ(runs.Run(remove).exitCode, 0);
        AwaitOrphans();
        left = Ours();
        ASSERT_TRUE(PutFoldersBack(Programs(), Shipped()));
        ASSERT_EQ(runs.Run(install).exitCode, 0);
    }

    // The removal with every program of it preloaded with the fault library
    // and these settings of it, run to its end.
    TestRunResult RemoveWithFault(const QMap<QString, QString>& fault) const
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
        for (auto setting = fault.cbegin(); setting != fault.cend(); ++setting) {
            environment.insert(setting.key(), setting.value());
        }
        QString logFolder;
        const std::unique_ptr<QProcess> removal = runs.Start(remove, environment, logFolder);
        const TestRunResult result = FinishRun(*removal);
        AwaitOrphans();
        return result;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
    QStringList install = runs.ActionArguments("install", OfflineProduct::productId, productVersion, installDir);
    QStringList remove = runs.ActionArguments("remove", OfflineProduct::productId, productVersion);
};

class CutShortSelfRemoval : public CutShortRemoval, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortSelfRemoval, TheNextRemovalRunFinishesIt)
{
    QStringList left;
    ASSERT_NO_FATAL_FAILURE(InstallAfterAnUninterruptedRemoval(left));
    ASSERT_EQ(RemoveWithFault({{"ZOLVA_FAULT_ARM_TEXT", "Run in selfremove mode"},
                               {"ZOLVA_FAULT_PATH", GetParam().killedAt(package)},
                               {"ZOLVA_FAULT_KILL_AT", "1"}})
                  .exitCode,
              0);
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

// Where a removal is killed after the back end unregistered the product:
// the fault library's settings that stop one program of the run there.
struct UnregisteredCase {
    const char* name;
    QMap<QString, QString> (*fault)(const TestPackage& package);
    // The kill left the product's package cache folder with the note of
    // its removal.
    bool noteLeft = false;
    // The kill came inside the deletion of the installer's copy of the
    // package, where its state manifest may be gone already.
    bool insideTheCopysDeletion = false;
};

void PrintTo(const UnregisteredCase& cutShort, std::ostream* out)
{
    *out << cutShort.name;
}

// Counting in the product's back-end run only, from the log line of the
// statement that unregisters the product (the components' runs unregister
// them for the product, with the component named first).
QString ProductUnregistered()
{
    return "WHERE component = (SELECT record_id FROM component WHERE id=='" + OfflineProduct::productId + "' AND";
}

// The installer cache, which holds the installer's copy of the package.
QString InstallerCache(const TestPackage& package)
{
    return QDir(package.Home()).filePath("machine/installer/cache");
}

class CutShortAfterTheUnregistration : public CutShortRemoval,
                                       public ::testing::WithParamInterface<UnregisteredCase> {};

TEST_P(CutShortAfterTheUnregistration, TheNextRemovalRunFinishesTheProductsCachesAndTheSelfRemoval)
{
    QStringList left;
    ASSERT_NO_FATAL_FAILURE(InstallAfterAnUninterruptedRemoval(left));
    QMap<QString, QString> fault = GetParam().fault(package);
    if (!fault.contains("ZOLVA_FAULT_KILL_AT")) {
        fault.insert("ZOLVA_FAULT_KILL_AT", "1");
    }
    const TestRunResult killed = RemoveWithFault(fault);
    ASSERT_TRUE(killed.crashed || killed.exitCode != 0) << "the removal was cut short";
    ASSERT_EQ(SqliteRows(RunDatabaseFile(package), "SELECT * FROM component_owner"), QStringList())
        << "the kill came after the unregistration";
    ASSERT_TRUE(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")).isEmpty());
    if (GetParam().insideTheCopysDeletion) {
        ASSERT_FALSE(FilesBelow(InstallerCache(package)).isEmpty()) << "the kill came before the copy was gone";
    } else {
        ASSERT_FALSE(FilesBelow(InstallerCache(package)).filter(QRegularExpression("/state\\.json$")).isEmpty())
            << "the installer's copy of the package was still there";
    }
    // A note of the product's removal lies in the product's own package
    // cache folder, never in one named without an identity.
    const QDir packages(RunPackagesCacheFolder(package));
    const QStringList notes = FilesBelow(packages.path()).filter(QRegularExpression("removal-.*\\.note$"));
    EXPECT_FALSE(QFileInfo::exists(packages.filePath(",v=")));
    for (const QString& note : notes) {
        EXPECT_TRUE(note.startsWith(package.ObjectId(OfflineProduct::productId) + "/")) << note.toStdString();
    }
    if (GetParam().noteLeft) {
        EXPECT_EQ(notes.size(), 1) << "the kill came before the product's package cache went";
    }

    const SilentRunResult rerun = runs.Run(remove);
    AwaitOrphans();
    // The rerun did the rest of the removal: it says so and succeeds, as
    // its log does.
    EXPECT_EQ(rerun.exitCode, 0) << Described(rerun);
    EXPECT_EQ(rerun.closingLine, InstallerClosingLine(0));
    EXPECT_TRUE(rerun.standardOutput.contains(
        QRegularExpression("The removal of the product '[^']*2024\\.1' that an earlier run began and did not end "
                           "is completed\\.")))
        << Described(rerun);
    EXPECT_FALSE((rerun.standardOutput + rerun.standardError).contains("not installed")) << Described(rerun);
    EXPECT_FALSE((rerun.standardOutput + rerun.standardError).contains("was not found")) << Described(rerun);
    EXPECT_TRUE(rerun.selfRemovalStarted) << Described(rerun);
    EXPECT_EQ(Ours(), left);
    // The install made the installation folder: it goes with the logs'
    // copies, as after an uninterrupted removal.
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
}

// The user's own empty folder as the installation folder: the finish takes
// the user logs' copies from it and leaves it, empty, as an uninterrupted
// removal does.
TEST_F(CutShortRemoval, TheFinishOfARemovalLeavesTheUsersOwnInstallationFolder)
{
    ASSERT_TRUE(QDir().mkpath(installDir));
    QStringList left;
    ASSERT_NO_FATAL_FAILURE(InstallAfterAnUninterruptedRemoval(left));
    ASSERT_TRUE(QFileInfo(installDir).isDir()) << "an uninterrupted removal leaves the user's folder";
    const TestRunResult killed = RemoveWithFault({{"ZOLVA_FAULT_TEXT", "Removing cache dir: '"}, {"ZOLVA_FAULT_KILL_AT", "1"}});
    ASSERT_TRUE(killed.crashed || killed.exitCode != 0) << "the removal was cut short";
    ASSERT_FALSE(FilesBelow(InstallerCache(package)).filter(QRegularExpression("/state\\.json$")).isEmpty());

    const SilentRunResult rerun = runs.Run(remove);
    AwaitOrphans();
    EXPECT_EQ(rerun.exitCode, 0) << Described(rerun);
    EXPECT_TRUE(rerun.selfRemovalStarted) << Described(rerun);
    EXPECT_EQ(Ours(), left);
    EXPECT_TRUE(QFileInfo(installDir).isDir());
    EXPECT_EQ(FilesBelow(installDir), QStringList()) << "the user logs' copies went";
    EXPECT_TRUE(QDir(installDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

// The product's removal, after an uninterrupted one (what it leaves in
// `left`), killed once the back end unregistered the product and before its
// package cache went.
class KilledAfterTheUnregistration : public CutShortRemoval {
protected:
    void RemovalKilledAfterTheUnregistration(QStringList& left) const
    {
        ASSERT_NO_FATAL_FAILURE(InstallAfterAnUninterruptedRemoval(left));
        const TestRunResult killed = RemoveWithFault({{"ZOLVA_FAULT_ARM_TEXT", ProductUnregistered()},
                                                      {"ZOLVA_FAULT_TEXT", ": RemovePackageCache\n"},
                                                      {"ZOLVA_FAULT_KILL_AT", "1"}});
        ASSERT_TRUE(killed.crashed || killed.exitCode != 0) << "the removal was cut short";
        ASSERT_EQ(SqliteRows(RunDatabaseFile(package), "SELECT * FROM component_owner"), QStringList());
    }
};

// Another command on the product as the next run after such a removal: the
// product is not installed, so the command is refused, but the removal is
// completed first, and said to be. The parameter is the command's action.
class CommandAfterACutShortRemoval : public KilledAfterTheUnregistration,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandAfterACutShortRemoval, CompletesTheRemovalFirstAndIsRefused)
{
    QStringList left;
    ASSERT_NO_FATAL_FAILURE(RemovalKilledAfterTheUnregistration(left));

    const SilentRunResult next =
        runs.Run(runs.ActionArguments(GetParam(), OfflineProduct::productId, productVersion));
    AwaitOrphans();
    EXPECT_EQ(next.exitCode, 1) << Described(next);
    EXPECT_EQ(next.closingLine, InstallerClosingLine(1));
    EXPECT_TRUE(next.standardOutput.contains(
        QRegularExpression("The removal of the product '[^']*2024\\.1' that an earlier run began and did not end "
                           "is completed\\.")))
        << Described(next);
    // The product is no longer known, as after an uninterrupted removal (a
    // command given no package looked only among the installed products).
    EXPECT_TRUE(next.standardError.contains("is not among the installed products, and no package was given"))
        << Described(next);
    // Nothing is registered any more: the self-removal follows, as after
    // the uninterrupted removal.
    EXPECT_TRUE(next.selfRemovalStarted) << Described(next);
    EXPECT_EQ(Ours(), left);
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandAfterACutShortRemoval,
                         ::testing::Values("modify", "repair"),
                         [](const auto& info) { return std::string(info.param); });

// An install as the next run after such a removal: it installs the product
// again (into the folder the removal left), and a removal then leaves what
// an uninterrupted removal leaves.
TEST_F(KilledAfterTheUnregistration, AnInstallAfterItInstallsAndTheNextRemovalLeavesNothing)
{
    QStringList left;
    ASSERT_NO_FATAL_FAILURE(RemovalKilledAfterTheUnregistration(left));

    const SilentRunResult again = runs.Run(install);
    AwaitOrphans();
    ASSERT_EQ(again.exitCode, 0) << Described(again);
    EXPECT_FALSE(FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")).isEmpty());

    const SilentRunResult removal = runs.Run(remove);
    AwaitOrphans();
    EXPECT_EQ(removal.exitCode, 0) << Described(removal);
    EXPECT_TRUE(removal.selfRemovalStarted) << Described(removal);
    EXPECT_EQ(Ours(), left);
    EXPECT_FALSE(QFileInfo::exists(installDir)) << FilesBelow(installDir).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Points, CutShortAfterTheUnregistration,
    ::testing::Values(
        // The product's back end, before its package cache goes.
        UnregisteredCase{"BeforeTheProductsPackageCache",
                         [](const TestPackage&) {
                             return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", ProductUnregistered()},
                                                           {"ZOLVA_FAULT_TEXT", ": RemovePackageCache\n"}};
                         },
                         true},
        // The same run at its first change in the package cache: while it
        // removes the product's folder there.
        UnregisteredCase{"InsideTheProductsPackageCache",
                         [](const TestPackage& package) {
                             return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", ProductUnregistered()},
                                                           {"ZOLVA_FAULT_PATH", RunPackagesCacheFolder(package)}};
                         }},
        // The installer, once the back end ended, as it removes the first
        // of the user logs' copies in the installation folder.
        UnregisteredCase{"InsideTheUserLogs",
                         [](const TestPackage& package) {
                             return QMap<QString, QString>{
                                 {"ZOLVA_FAULT_ARM_TEXT", "Remove sequence execution is completed successfully"},
                                 {"ZOLVA_FAULT_PATH", QDir(package.Root()).filePath("install/logs/")}};
                         }},
        // The installer, once the back end ended, before its copy of the
        // package goes.
        UnregisteredCase{"BeforeTheInstallersCopy",
                         [](const TestPackage&) {
                             return QMap<QString, QString>{{"ZOLVA_FAULT_TEXT", "Removing cache dir: '"}};
                         }},
        // The installer at its second change of the copy: the first of the
        // copy's files is gone, the package manifest and the state manifest
        // are still there.
        UnregisteredCase{"InsideTheInstallersCopy",
                         [](const TestPackage& package) {
                             return QMap<QString, QString>{
                                 {"ZOLVA_FAULT_ARM_TEXT", "Removing cache dir: '"},
                                 {"ZOLVA_FAULT_PATH", InstallerCache(package) + "/"},
                                 {"ZOLVA_FAULT_KILL_AT", "2"}};
                         }},
        // The installer inside the deletion of its copy, just before its
        // state manifest goes and just before its package manifest goes:
        // whichever goes first, the other point finds it gone, and the
        // copy no longer loads as the package of the product.
        UnregisteredCase{"BeforeTheCopysStateManifestGoes",
                         [](const TestPackage&) {
                             return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", "Removing cache dir: '"},
                                                           {"ZOLVA_FAULT_PATH", "/state.json"}};
                         },
                         false, true},
        UnregisteredCase{"BeforeTheCopysPackageManifestGoes",
                         [](const TestPackage&) {
                             return QMap<QString, QString>{{"ZOLVA_FAULT_ARM_TEXT", "Removing cache dir: '"},
                                                           {"ZOLVA_FAULT_PATH", "/packagemanifest.json"}};
                         },
                         false, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace cut_short_self_removal_test
} // namespace ZolvaInstaller::Testing

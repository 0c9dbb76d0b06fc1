// The installer's graphical mode end to end, as a user goes through it: the
// walker (helpers/gui_walker.cpp) runs the mode in-process inside a copy of
// the installer bundle of the signed offline product, with the real back
// end on the real cache database and every payload from a test server on
// 127.0.0.1. Each walk's screenshots must match their references outside the
// masks over run-specific text.
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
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

#include <algorithm>
#include <functional>

namespace ZolvaInstaller::Testing {
namespace {

using namespace OfflineProduct;

// A JSON value without the members named `key`, at any depth.
QJsonValue Without(const QJsonValue& value, const QString& key)
{
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray()) {
            array.append(Without(element, key));
        }
        return array;
    }
    if (!value.isObject()) {
        return value;
    }
    QJsonObject object = value.toObject();
    object.remove(key);
    for (auto member = object.begin(); member != object.end(); ++member) {
        *member = Without(*member, key);
    }
    return object;
}

// The installer's state files below the home folder, their members in
// order, without what differs from run to run: the folders, dates, log names
// and the measured sizes of the folder (which holds the run's own log).
QMap<QString, QString> StateFiles(const TestPackage& package, const QString& installDir)
{
    QMap<QString, QString> states;
    QDirIterator files(package.Home(), {"state.json"}, QDir::Files, QDirIterator::Subdirectories);
    static const QRegularExpression date(R"("[0-9]{4}-[0-9]{2}-[0-9]{2}[T ][0-9:.]+Z?")");
    static const QRegularExpression logTime(R"(\.[0-9]{4}(\.[0-9]{2}){5}\.[0-9]+\.log)");
    while (files.hasNext()) {
        const QString file = files.next();
        const QJsonValue state = Without(QJsonDocument::fromJson(ReadFile(file)).object(), "installSize");
        QString text = QString::fromUtf8(QJsonDocument(state.toObject()).toJson());
        text.replace(installDir, "<install>").replace(package.Root(), "<root>");
        text.replace(date, "<date>").replace(logTime, ".<time>.log");
        states.insert(QDir(package.Home()).relativeFilePath(file), text);
    }
    return states;
}

// What a walk must leave as it was when it installs nothing: every row of
// the cache database and the trees of the home and installation folders,
// except for what a run keeps by design: logs, the installer's download
// cache (what was downloaded serves a later run), the consent answer given
// on its page, the window's cache that the installer makes, the installer
// cache's copy of the package's manifests and the back end's shared
// manifest (both serve the next run; the installer that keeps them stays,
// as nothing was removed), the cache database file with its schema version
// (its records are compared), and the back end's lock file, scratch folder
// and session folder (which must be empty again).
QString Machine(const TestPackage& package, const QString& installDir)
{
    static const QRegularExpression kept(
        "(^|/)logs?/|\\.log$|^(machine|user)$|^(machine|user)/installer(/downloads(/.*)?)?$|^zolva(/yopa)?$|"
        "^(machine|user)/stowkeeper(/\\.stowkeeper_lock_file|/\\.installer_lock_file|/stowkeeper-scratch)?$|^\\.local(/share(/zolva(/"
        "sessions)?)?)?$|"
        "^\\.cache(/Zolva(/installer(/.*)?)?)?$|^(machine|user)/installer/cache(/.*)?$|^(machine|user)/stowkeeper/"
        "(shared\\.json|stowkeeper\\.db)$");
    QStringList parts;
    for (const char* table : {"component", "component_owner", "install_dir", "package", "option"}) {
        const QString query =
            QString("SELECT * FROM ") + table + (QString(table) == "option" ? " WHERE name <> 'version'" : "");
        parts << QString(table) + ": " + SqliteRows(RunDatabaseFile(package), query + " ORDER BY 1").join("; ");
    }
    for (const QString& folder : {package.Home(), installDir}) {
        const TreeSnapshot tree = SnapshotTree(folder);
        for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
            if (!entry.key().contains(kept)) {
                parts << folder + "/" + entry.key() + " " + entry.value();
            }
        }
    }
    return parts.join('\n');
}

using GuiWalk = GuiWalkTest;

// Through the pages and back out: an installation with the records a
// silent one leaves, then a removal from the installed products that
// leaves nothing, a close request while it runs being ignored.
TEST_F(GuiWalk, InstallThroughThePagesThenRemoveFromTheDashboard)
{
    const WalkRun install = Walk("install", InstallArguments());
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    EXPECT_TRUE(InstallerLogTexts({install.logs}).join('\n').contains(InstallerClosingLine(0)));
    CompareWithReferences(install.shots, "install");

    // The same installation made silently, on a package and server of its own.
    HttpTestServer silentServer;
    const TestPackage silentPackage(Description(silentServer.Url("")));
    ServePackageFolder(silentServer, silentPackage);
    const SilentInstallerRuns silentRuns(silentPackage);
    const QString silentDir = QDir(silentPackage.Root()).filePath("install");
    const SilentRunResult silent =
        silentRuns.Run(silentRuns.ActionArguments("install", productId, productVersion, silentDir));
    ASSERT_EQ(silent.exitCode, 0) << silent.standardError.toStdString();

    const QStringList installed = InstalledBelow(installDir);
    EXPECT_EQ(installed, InstalledBelow(silentDir));
    EXPECT_FALSE(installed.isEmpty());
    for (const QString& id : componentIds) {
        const QMap<QString, QByteArray> files = InstalledFiles(id);
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            if (installed.contains(file.key())) {
                EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
            }
        }
    }
    EXPECT_EQ(RegisteredComponents(package), RegisteredComponents(silentPackage));
    EXPECT_EQ(StateFiles(package, installDir), StateFiles(silentPackage, silentDir));
    EXPECT_FALSE(StateFiles(package, installDir).isEmpty());

    // A file of the user's beside the installer and one in the cache folder
    // of the program's name; the window's cache is the installer's own.
    const QString besideInstaller = package.InstallerFolder() + "/notes.txt";
    const QString cacheOfTheName = package.Home() + "/.cache/installer/kept.txt";
    for (const QString& file : {besideInstaller, cacheOfTheName}) {
        WriteFileAt(file, "the user's");
    }
    const QString windowCache = package.Home() + "/.cache/Zolva/installer";
    EXPECT_TRUE(QFileInfo(windowCache).isDir());

    const WalkRun remove = Walk("remove", {});
    ASSERT_EQ(remove.run.exitCode, 0) << Describe(remove);
    // The last product is gone: so are the installer's own files and caches.
    EXPECT_FALSE(IsPresent(package.InstallerManifestPath()));
    EXPECT_FALSE(IsPresent(package.InstallerProgram()));
    EXPECT_FALSE(IsPresent(windowCache));
    for (const QString& file : {besideInstaller, cacheOfTheName}) {
        EXPECT_EQ(ReadFile(file), "the user's") << file.toStdString();
    }
    EXPECT_TRUE(remove.run.standardError.contains("the close request during the removal was ignored"));
    EXPECT_TRUE(InstallerLogTexts({remove.logs}).join('\n').contains(InstallerClosingLine(0)));
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    EXPECT_EQ(QDir(RunPackagesCacheFolder(package)).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    CompareWithReferences(remove.shots, "remove");
}

// Closing while a payload is still coming: the window asks, Quit rolls the
// installation back, and Quit on its result ends the run with 2 and the
// machine as it was.
TEST_F(GuiWalk, QuittingDuringTheInstallationLeavesTheMachineAsItWas)
{
    const QByteArray held = ("/package/" + package.PayloadUrlPath(coreId, "core.zip")).toUtf8();
    server.AddFault(held, HttpFault::Make(HttpFault::Kind::StallAfter, 0, 0));
    const QString before = Machine(package, installDir);

    const WalkRun cancel = Walk("cancel", InstallArguments(), [&](const QProcess& walker) {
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
        EXPECT_TRUE(requested) << "the installation never asked for " << held.toStdString();
        WriteFileAt(heldFile, "held");
    });
    ASSERT_EQ(cancel.run.exitCode, 2) << Describe(cancel);
    EXPECT_TRUE(InstallerLogTexts({cancel.logs}).join('\n').contains(InstallerClosingLine(2)));
    QFile::remove(heldFile);
    EXPECT_EQ(Machine(package, installDir), before);
    EXPECT_TRUE(IsPresent(package.InstallerProgram())) << "a cancelled run keeps the installer";
    EXPECT_TRUE(IsPresent(package.StowkeeperProgram()));
    CompareWithReferences(cancel.shots, "cancel");
}

// A payload the server refuses once is tried again while the progress page
// tells which file, which try of how many and how long it waits; the
// installation then ends as usual.
TEST_F(GuiWalk, APayloadRefusedOnceIsToldWhileItIsTriedAgain)
{
    const QByteArray refused = ("/package/" + package.PayloadUrlPath(coreId, "core.zip")).toUtf8();
    server.AddFault(refused, HttpFault::WithStatus(503).ForMethod("GET").Times(1));
    const WalkRun retry = Walk("retry", InstallArguments());
    ASSERT_EQ(retry.run.exitCode, 0) << Describe(retry);
    qsizetype gets = 0;
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        gets += request.target == refused ? 1 : 0;
    }
    EXPECT_EQ(gets, 2) << "refused once, then fetched";
    EXPECT_TRUE(RegisteredComponents(package).contains(coreId));
    CompareWithReferences(retry.shots, "retry");
}

// An installed product changed through the window: one component added
// and another removed on the component cards, then a repair that brings
// back a file deleted since.
TEST_F(GuiWalk, ModifyAddsAndRemovesComponentsAndRepairBringsBackADeletedFile)
{
    const WalkRun install = Walk("install", InstallArguments());
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    QStringList registered = RegisteredComponents(package);
    ASSERT_TRUE(registered.contains(docsId) && !registered.contains(samplesId)) << registered.join(' ').toStdString();
    const QStringList docsFiles = InstalledFiles(docsId).keys();
    const QMap<QString, QByteArray> samplesFiles = InstalledFiles(samplesId);
    ASSERT_FALSE(docsFiles.isEmpty());
    ASSERT_FALSE(samplesFiles.isEmpty());

    // The components have no display title: their cards are named by their ids.
    const WalkRun modify = Walk("modify", {}, {}, {{"ZOLVA_GUI_WALK_ADD", samplesId}, {"ZOLVA_GUI_WALK_DROP", docsId}});
    ASSERT_EQ(modify.run.exitCode, 0) << Describe(modify);
    EXPECT_TRUE(InstallerLogTexts({modify.logs}).join('\n').contains(InstallerClosingLine(0)));
    registered = RegisteredComponents(package);
    EXPECT_TRUE(registered.contains(samplesId)) << registered.join(' ').toStdString();
    EXPECT_FALSE(registered.contains(docsId)) << registered.join(' ').toStdString();
    for (auto file = samplesFiles.cbegin(); file != samplesFiles.cend(); ++file) {
        EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.key())), file.value()) << file.key().toStdString();
    }
    for (const QString& file : docsFiles) {
        EXPECT_FALSE(QFileInfo::exists(QDir(installDir).filePath(file))) << file.toStdString();
    }
    CompareWithReferences(modify.shots, "modify");

    const QMap<QString, QByteArray> coreFiles = InstalledFiles(coreId);
    ASSERT_FALSE(coreFiles.isEmpty());
    const QString deleted = QDir(installDir).filePath(coreFiles.firstKey());
    ASSERT_TRUE(QFile::remove(deleted));
    const QStringList before = InstalledBelow(installDir);
    const WalkRun repair = Walk("repair", {});
    ASSERT_EQ(repair.run.exitCode, 0) << Describe(repair);
    EXPECT_EQ(ReadFile(deleted), coreFiles.first());
    QStringList after = InstalledBelow(installDir);
    after.removeOne(coreFiles.firstKey());
    EXPECT_EQ(after, before) << "only the deleted file is new";
    EXPECT_EQ(RegisteredComponents(package), registered);
    CompareWithReferences(repair.shots, "repair");
}

// The same installation, modification and removal by keyboard only: each
// control is reached with Tab from where the focus is (past disabled
// controls, never stopping on the window's buttons after a page change)
// and used with Space; the focus frames show in the screenshots.
TEST_F(GuiWalk, InstallModifyAndRemoveByKeyboardOnly)
{
    const QMap<QString, QString> keys{{"ZOLVA_GUI_WALK_KEYS", "1"}};
    const WalkRun install = Walk("install", InstallArguments(), {}, keys);
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    QStringList registered = RegisteredComponents(package);
    ASSERT_TRUE(registered.contains(docsId) && !registered.contains(samplesId)) << registered.join(' ').toStdString();
    CompareWithReferences(install.shots, "install-by-keyboard");

    QMap<QString, QString> modifying = keys;
    modifying.insert("ZOLVA_GUI_WALK_ADD", samplesId);
    modifying.insert("ZOLVA_GUI_WALK_DROP", docsId);
    const WalkRun modify = Walk("modify", {}, {}, modifying);
    ASSERT_EQ(modify.run.exitCode, 0) << Describe(modify);
    registered = RegisteredComponents(package);
    EXPECT_TRUE(registered.contains(samplesId)) << registered.join(' ').toStdString();
    EXPECT_FALSE(registered.contains(docsId)) << registered.join(' ').toStdString();
    CompareWithReferences(modify.shots, "modify-by-keyboard");

    const WalkRun remove = Walk("remove", {}, {}, keys);
    ASSERT_EQ(remove.run.exitCode, 0) << Describe(remove);
    EXPECT_EQ(InstalledBelow(installDir), QStringList());
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    CompareWithReferences(remove.shots, "remove-by-keyboard");
}

// A folder that holds a file of the user's is refused, by keyboard, where
// the location is chosen, before anything runs; the folder chosen next
// takes the installation and the user's folder stays as it was.
TEST_F(GuiWalk, AFolderHoldingTheUsersFilesIsRefusedWhereTheLocationIsChosen)
{
    const QString refused = QDir(installRoot.path()).filePath("projects");
    const QString chosen = QDir(installRoot.path()).filePath("studio-chosen");
    WriteFileAt(refused + "/notes.txt", "the user's");
    const WalkRun walk = Walk("location", InstallArguments(), {},
                              {{"ZOLVA_GUI_WALK_KEYS", "1"},
                               {"ZOLVA_GUI_WALK_REFUSED", refused},
                               {"ZOLVA_GUI_WALK_CHOSEN", chosen}});
    ASSERT_EQ(walk.run.exitCode, 0) << Describe(walk);
    EXPECT_EQ(FilesBelow(refused), QStringList{"notes.txt"});
    EXPECT_EQ(ReadFile(refused + "/notes.txt"), "the user's");
    const QMap<QString, QByteArray> coreFiles = InstalledFiles(coreId);
    ASSERT_FALSE(coreFiles.isEmpty());
    for (auto file = coreFiles.cbegin(); file != coreFiles.cend(); ++file) {
        EXPECT_EQ(ReadFile(QDir(chosen).filePath(file.key())), file.value()) << file.key().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(installDir)) << "nothing went to the default folder";
    CompareWithReferences(walk.shots, "location-by-keyboard");
}

// A recommended installation into a folder that holds a file of the user's
// is refused, by keyboard, when Install is pressed: nothing runs, the file
// is named, the page stays usable, and quitting leaves the machine as it
// was.
TEST_F(GuiWalk, ARecommendedInstallationIntoAFolderHoldingTheUsersFilesIsRefusedBeforeItRuns)
{
    WriteFileAt(installDir + "/notes.txt", "the user's");
    const QString before = Machine(package, installDir);
    const WalkRun walk = Walk("default-folder", InstallArguments(), {}, {{"ZOLVA_GUI_WALK_KEYS", "1"}});
    ASSERT_EQ(walk.run.exitCode, 2) << Describe(walk);
    EXPECT_EQ(Machine(package, installDir), before);
    EXPECT_EQ(FilesBelow(installDir), QStringList{"notes.txt"});
    EXPECT_EQ(ReadFile(installDir + "/notes.txt"), "the user's");
    EXPECT_FALSE(InstallerLogTexts({walk.logs}).join('\n').contains("Sequence execution"))
        << "the back end never ran";
    CompareWithReferences(walk.shots, "default-folder-by-keyboard");
}

} // namespace
} // namespace ZolvaInstaller::Testing

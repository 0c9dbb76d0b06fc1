// The installation, download and download-cache locations of the facade.
#include "core/user_visible_strings_base.h"
#include "core/utils/platform_info.h"
#include "database/db/cache_database.h"
#include "datamodel/directories/role_dependent_data.h"
#include "installclient/package/product_ui_model.h"
#include "tests/installclient/facade/component_tree_fixture.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/graph_notation.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::IInstaller;
using InstallClient::InstallerInternals;
using InstallClient::SetLocationStatus;
using Role = TestPackage::Role;

// Drives the facade's location setters and getters in a temporary tree and reads the answers from
// signal spies. An installation directory request is answered within the call when it names the
// current directory, fails the caller's own checks or finds the worker busy; otherwise the worker
// answers and the event loop must run, hence the waits. This struct is one such answer taken
// apart. Download locations are answered within the call, the download cache by a return value.
// Tests that need database records write them before LoadConfigurationManifests, after which the
// facade acts on them.
struct Processed {
    SetLocationStatus status;
    QString previous;
    QString requested;
    QString message;
    MetaVariables::MetaVariablesManager* variables;
};

// Reads the arguments of InstallationLocationProcessed by position, so the list needs five
// entries. A QVariant of another type yields a default value instead of an error: a changed signal
// signature would show up here as a null manager or an empty string. DownloadLocationProcessed has
// another layout, with the requested folder at position 1, and is read without this helper.
Processed ProcessedOf(const QList<QVariant>& arguments)
{
    return {arguments[0].value<SetLocationStatus>(), arguments[1].toString(), arguments[2].toString(),
            arguments[3].toString(), arguments[4].value<MetaVariables::MetaVariablesManager*>()};
}

// The component tree's product installs into a folder of a temporary tree;
// HOME is the package's home and the XDG folders are empty temporary ones.
class LocationsTest : public ComponentTreeTest {
protected:
    // The base runs first because the graph and its root are used below. The directory is made and
    // then written into the root's variables, which is where the facade finds the active product's
    // location.
    void SetUp() override
    {
        ComponentTreeTest::SetUp();
        // Paths are compared as strings, so the root is taken in canonical form: a temporary
        // folder reached through a symbolic link would otherwise have two spellings.
        current = QDir(folders.Path()).canonicalPath() + "/current";
        ASSERT_TRUE(QDir().mkpath(current));
        graph->root->metaVariables->SetVariable(Core::installDirVariableName, current);
    }

    // Resolves just the root and appends the rest as it stands, so the result may name something
    // that does not exist, and nothing is created.
    QString Path(const QString& relative) const { return QDir(folders.Path()).canonicalPath() + "/" + relative; }

    TempTree folders;
    TempTree xdg;
    // Order matters from here: members are initialised as declared, so the folder must precede
    // these bytes and the bytes must precede the override that is given their pointer. On
    // destruction the overrides go first, while the bytes still exist.
    QByteArray xdgConfig = (xdg.Path() + "/config").toUtf8();
    QByteArray xdgData = (xdg.Path() + "/data").toUtf8();
    EnvironmentOverride configOverride{"XDG_CONFIG_HOME", xdgConfig.constData()};
    EnvironmentOverride dataOverride{"XDG_DATA_HOME", xdgData.constData()};
    EnvironmentOverride downloadOverride{"XDG_DOWNLOAD_DIR", nullptr};
    // Canonical and without a trailing slash, the form in which the answers give the previous
    // directory.
    QString current;
};

TEST_F(LocationsTest, TheCurrentDirectoryInAnyWritingIsChangedAtOnce)
{
    EXPECT_EQ(installer->GetActiveProductInstallationLocation(), current);
    EXPECT_EQ(installer->GetActiveProductRestrictedSymbols(), "#");
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    QSignalSpy changed(installer.get(), &IInstaller::InstallationLocationChanged);
    QSignalSpy sent(installer.get(), &IInstaller::InstallationDirectorySetRequested);
    // All four writings reduce to the same path. The folder `x` is not created here, so the third
    // one matches by cleaning the text, not by asking the file system.
    for (const QString& writing : {current, current + "/", current + "/x/..", current + "/./"}) {
        processed.clear();
        installer->SetInstallationLocation(writing);
        // There is no wait before this check: the answer has to arrive within the call itself. The
        // null manager below fits that, as answers from the worker carry the facade's manager.
        ASSERT_EQ(processed.size(), 1) << writing.toStdString();
        const Processed answer = ProcessedOf(processed.first());
        EXPECT_EQ(answer.status, SetLocationStatus::Changed);
        EXPECT_EQ(answer.requested, current);
        EXPECT_EQ(answer.previous, current);
        EXPECT_EQ(answer.variables, nullptr);
    }
    EXPECT_TRUE(sent.isEmpty());
    // An empty spy proves little while the worker might still have something to deliver, so the
    // worker is drained before the check that no change was announced.
    DrainWorker();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

TEST_F(LocationsTest, RefusedRequestsEndInTheirStatusAndCreateNothing)
{
    // Another instance records a folder as its installation directory.
    const QString theirs = Path("theirs/tools");
    // Root works with the per-machine database and other users with the per-user one; a record in
    // the wrong one would not concern this facade.
    const QString database = package.DatabaseFile(IsRoot() ? Role::PerMachine : Role::PerUser);
    // The other instance's database has the same file name, two folders further down: for
    // `/a/b.db` it is `b.db` in the folder `other` of the instances folder below `/a`.
    const QString otherDatabase = QFileInfo(database).path() + "/" + Core::installerInstancesFolderName + "/other/" +
                                  QFileInfo(database).fileName();
    const QString cacheRoot = installer->GetMetaVariables()->GetValue(Core::installerCacheRootPath, true).toString();
    ASSERT_FALSE(cacheRoot.isEmpty());
    ASSERT_TRUE(QDir().mkpath(cacheRoot + "/" + Core::installerInstancesFolderName + "/other"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherDatabase).path()));
    {
        // The block closes this database before the facade loads its configuration. The folder
        // `theirs` is recorded but not made, so the later refusal can come from the record alone.
        StowkeeperCommon::DB::CacheDatabase other(otherDatabase, Core::Database::OpenMode::ReadWrite);
        other.PutComponent(MakeComponent("zolva.tool", "1.0"), MakeProduct("zolva.suite", "1.0"),
                           MakeDir("dir", theirs), MakePackage("zolva.tool.pkg", "1.0"));
    }
    ASSERT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);

    const QString file = Path("file");
    WriteFileAt(file, "not a folder");
    // Refusals without a detail of their own carry this text, even when the path is a plain file
    // or is occupied and contains no restricted symbol.
    const QString message = Core::Utils::NotAllowedSymbolsMessage("#");
    const QString tooLong = "a name in it is longer than the 255 bytes its file system allows";
    QStringList deepNames;
    // Each name adds 201 characters with its separator, and stays below the 255 byte limit for one
    // name. With a root of 30 characters, 20 names give 4050 and 21 give 4251, which ends the loop
    // clearly above the 4096 limit for a whole path.
    while (Path(deepNames.join('/')).size() < 4200) {
        deepNames << QString(200, 'd');
    }
    const QString deep = QDir::cleanPath(Path(deepNames.join('/')));
    // size() counts UTF-16 units while the message speaks of bytes. The two agree as long as the
    // temporary root's path is plain ASCII, as the added names are.
    const QString deepReason =
        QString("it is %1 bytes long, and a path on its file system must be shorter than 4096 bytes").arg(deep.size());
    // The requests are written in clean form already, since the answer's requested path is
    // compared with them unchanged.
    const struct {
        QString request;
        SetLocationStatus status;
        QString line;
        QString detail; // given where the restricted symbols are otherwise
    } cases[] = {
        {file, SetLocationStatus::FailedNoDirectory,
         "Cannot change installation directory to '" + file + "', because requested path isn't a directory.", {}},
        {Path("new#folder/below"), SetLocationStatus::NotAllowedSymbolsInPath,
         "Change installation directory from '" + current + "' to '" + Path("new#folder/below") +
             "' unsuccessful due to not allowed symbols in the path: '#'.", {}},
        {theirs, SetLocationStatus::FailedDirectoryOccupied,
         "Cannot change installation directory to '" + theirs +
             "', because the requested path is occupied by another instance", {}},
        // Too long for the file system: the folder cannot be made, and the
        // reason says why (not that it is no folder).
        {Path(QString(4096, 'l')), SetLocationStatus::FailedCannotCreate,
         "Cannot change installation directory to '" + Path(QString(4096, 'l')) + "', because it cannot be created: " +
             tooLong + ".",
         tooLong},
        // Names short enough, the whole path too long.
        {deep, SetLocationStatus::FailedCannotCreate,
         "Cannot change installation directory to '" + deep + "', because it cannot be created: " + deepReason + ".",
         deepReason},
    };
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    QSignalSpy sent(installer.get(), &IInstaller::InstallationDirectorySetRequested);
    for (const auto& c : cases) {
        processed.clear();
        // The user log grows over the cases. Marking its length lets the check below demand
        // exactly one new line for this request, while the main log may hold other lines too.
        const qsizetype userMark = UserLogged().size();
        installer->SetInstallationLocation(c.request);
        ASSERT_EQ(processed.size(), 1) << c.line.toStdString();
        const Processed answer = ProcessedOf(processed.first());
        EXPECT_EQ(answer.status, c.status) << c.line.toStdString();
        EXPECT_EQ(answer.previous, current);
        EXPECT_EQ(answer.requested, c.request);
        EXPECT_EQ(answer.message, c.detail.isEmpty() ? message : c.detail);
        EXPECT_EQ(UserLogged().mid(userMark), QStringList{c.line});
        EXPECT_TRUE(Logged().contains(c.line)) << c.line.toStdString();
    }
    EXPECT_TRUE(sent.isEmpty());
    // Looks at the upper folder, not at `below`, so that a path made halfway would be noticed as
    // well.
    EXPECT_FALSE(QFileInfo::exists(Path("new#folder")));
    EXPECT_FALSE(QFileInfo::exists(theirs));
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

TEST_F(LocationsTest, ANameThatIsNotUtf8EndsInAStatus)
{
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    // The bytes ff and fe cannot occur in UTF-8. The hyphen after them also ends the hex escape: a
    // letter from a to f in its place would be read as part of the number. Which status comes back
    // is left open; what counts is a single answer and a worker that is free again.
    installer->SetInstallationLocation(Path(QFile::decodeName(QByteArray("bad-\xff\xfe-name"))));
    // Refused at once, or answered by the worker.
    if (processed.isEmpty()) {
        // wait() looks for a further signal, so calling it after an immediate answer would run
        // into the timeout and fail.
        ASSERT_TRUE(processed.wait(10000));
    }
    ASSERT_EQ(processed.size(), 1);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

TEST_F(LocationsTest, AChangedDirectoryReachesTheFacadesVariablesOnce)
{
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    QSignalSpy changed(installer.get(), &IInstaller::InstallationLocationChanged);
    const QString requested = Path("fresh/tools");
    // The trailing slash is dropped on the way: the answer, the variable and the log line below
    // all have the path without it.
    installer->SetInstallationLocation(requested + "/");
    // The folder exists as soon as the call returns, before the worker has answered. The request
    // stays pending until the event loop delivers that answer, which happens in the wait below.
    EXPECT_TRUE(QFileInfo(requested).isDir());
    EXPECT_TRUE(InstallerInternals::WorkerRequestPending(*installer));
    ASSERT_TRUE(processed.wait(10000));
    ASSERT_EQ(processed.size(), 1);
    const Processed answer = ProcessedOf(processed.first());
    EXPECT_EQ(answer.status, SetLocationStatus::Changed);
    EXPECT_EQ(answer.previous, current);
    EXPECT_EQ(answer.requested, requested);
    // Compares pointers: the answer must hand over the facade's own manager, in which the new
    // directory is then read.
    EXPECT_EQ(answer.variables, installer->GetMetaVariables());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(installer->GetMetaVariables()->GetValue(Core::installDirVariableName, true).toString(), requested);
    EXPECT_EQ(installer->GetActiveProductInstallationLocation(), requested);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
    EXPECT_TRUE(Logged().contains(
        QString("Requested to change installation directory from '%1' to '%2'.").arg(current, requested)));
}

TEST_F(LocationsTest, ALockedDirectoryIsRefusedByTheWorkerAndNothingIsMade)
{
    // The lock is set directly on the root, together with the variable that names its holder. The
    // manager in the answer shows that the refusal came from the worker, and the variable must
    // survive it.
    graph->root->installationDirectoryLocked = true;
    graph->root->metaVariables->SetVariable(Core::productLockDirectoryVariableName, "zolva.installed");
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    QSignalSpy changed(installer.get(), &IInstaller::InstallationLocationChanged);
    installer->SetInstallationLocation(Path("elsewhere/tools"));
    ASSERT_TRUE(processed.wait(10000));
    const Processed answer = ProcessedOf(processed.first());
    EXPECT_EQ(answer.status, SetLocationStatus::FailedDirectoryLocked);
    EXPECT_EQ(answer.variables, installer->GetMetaVariables());
    EXPECT_EQ(installer->GetMetaVariables()->GetValue(Core::productLockDirectoryVariableName, true).toString(),
              "zolva.installed");
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("elsewhere")));
    EXPECT_EQ(installer->GetActiveProductInstallationLocation(), current);
}

TEST_F(LocationsTest, ASecondRequestWhileTheFirstIsWithTheWorkerIsSkipped)
{
    QSignalSpy processed(installer.get(), &IInstaller::InstallationLocationProcessed);
    {
        // The worker waits for the graph while this thread holds it.
        const auto hold = InstallClient::LockGraph(graph);
        // The first request reaches the worker but cannot finish while the graph is held, so the
        // one answer counted below belongs to the second request and was given within its call.
        installer->SetInstallationLocation(Path("first"));
        installer->SetInstallationLocation(Path("second"));
        ASSERT_EQ(processed.size(), 1);
        EXPECT_EQ(ProcessedOf(processed.first()).status, SetLocationStatus::Skipped);
        EXPECT_EQ(ProcessedOf(processed.first()).requested, Path("second"));
        EXPECT_TRUE(Logged().contains("Skip SetInstallationLocation"));
        EXPECT_FALSE(QFileInfo::exists(Path("second")));
    }
    // The wait must come after the block: with the graph still held here, the worker could not
    // finish the first request and the wait would time out.
    ASSERT_TRUE(processed.wait(10000));
    ASSERT_EQ(processed.size(), 2);
    EXPECT_EQ(ProcessedOf(processed.last()).status, SetLocationStatus::Changed);
    EXPECT_EQ(ProcessedOf(processed.last()).requested, Path("first"));
    EXPECT_EQ(installer->GetActiveProductInstallationLocation(), Path("first"));
}

TEST_F(LocationsTest, AFolderTheUserCannotWriteIsRefusedForBothLocations)
{
    // Every folder on the way must be usable by the unprivileged child.
    for (QString folder = folders.Path(); folder != "/" && !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        // Stops at the system's temporary folder and leaves its mode alone. For a tree at
        // `/tmp/t`, just `/tmp/t` is opened up.
        if (folder == QDir::tempPath()) {
            break;
        }
        MakeWorldUsable(folder.toLocal8Bit().constData());
    }
    const QString locked = Path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    // Mode 0555 allows listing and entering but no writing. Root is not bound by these bits, which
    // is why the requests are made without privileges.
    ASSERT_EQ(chmod(locked.toLocal8Bit().constData(), 0555), 0);

    // Both start with a status that is not the expected one, so a request that gets no answer
    // fails the test.
    SetLocationStatus installation = SetLocationStatus::Changed;
    SetLocationStatus download = SetLocationStatus::Changed;
    QObject::connect(installer.get(), &IInstaller::InstallationLocationProcessed, installer.get(),
                     [&](SetLocationStatus status) { installation = status; });
    QObject::connect(installer.get(), &IInstaller::DownloadLocationProcessed, installer.get(),
                     [&](SetLocationStatus status) { download = status; });
    const int result = RunUnprivileged([&] {
        installer->SetInstallationLocation(locked);
        installer->SetDownloadLocation(locked);
        // Packs both statuses into the one number that comes back from the child, whose variables
        // this process does not see. Each must stay below 16 to remain distinct. Two equal
        // statuses s give 16s + s, hence the factor 17 below: for 5 that is 80 + 5 = 85.
        return int(installation) * 16 + int(download);
    });
    constexpr int expected = int(SetLocationStatus::FailedInsufficientPermissions) * 17;
    EXPECT_EQ(result, expected);
}

TEST_F(LocationsTest, TheInstallationDirectoryIsLockedWithoutAProductOrByItsRoot)
{
    EXPECT_FALSE(installer->IsInstallationDirectoryLocked());
    graph->root->installationDirectoryLocked = true;
    EXPECT_TRUE(installer->IsInstallationDirectoryLocked());
    // Without a product there is no root to ask, and the directory counts as locked. Reading or
    // setting the location throws in that state instead of answering with a status, even for the
    // directory that was current.
    installer->SetActiveProduct(nullptr);
    EXPECT_TRUE(installer->IsInstallationDirectoryLocked());
    EXPECT_THROW(installer->GetActiveProductInstallationLocation(), Core::InvalidOperationException);
    EXPECT_THROW(installer->SetInstallationLocation(current), Core::InvalidOperationException);
}

TEST_F(LocationsTest, TheChosenDownloadLocationWinsOverTheProductsWhichWinsOverTheDefault)
{
    // Without a product and before any choice the default below the home folder remains. The steps
    // that follow add the product's path and then a chosen one, each taking precedence over the
    // one before.
    installer->SetActiveProduct(nullptr);
    EXPECT_EQ(installer->GetDownloadLocation(), package.Home() + "/Downloads/Zolva");
    installer->SetActiveProduct(product);
    EXPECT_EQ(installer->GetDownloadLocation(),
              DataModel::InstallsPerMachine() ? "/var/zolva/machine-downloads" : "/var/zolva/user-downloads");

    QSignalSpy processed(installer.get(), &IInstaller::DownloadLocationProcessed);
    QSignalSpy changed(installer.get(), &IInstaller::DownloadLocationChanged);
    const QString chosen = Path("downloads");
    installer->SetDownloadLocation(chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(processed.size(), 1);
    EXPECT_EQ(processed.first().at(0).value<SetLocationStatus>(), SetLocationStatus::Changed);
    EXPECT_EQ(processed.first().at(1).toString(), chosen);
    EXPECT_EQ(installer->GetDownloadLocation(), chosen);
    // The choice belongs to the facade and not to the product, so it outlasts the switch to none.
    installer->SetActiveProduct(nullptr);
    EXPECT_EQ(installer->GetDownloadLocation(), chosen);

    // The same value again: answered, but nothing changed.
    installer->SetDownloadLocation(chosen);
    EXPECT_EQ(changed.size(), 1);
    ASSERT_EQ(processed.size(), 2);
    EXPECT_EQ(processed.last().at(0).value<SetLocationStatus>(), SetLocationStatus::Changed);

    const QString file = Path("a-file");
    WriteFileAt(file, "x");
    // A refused location is answered too, but the earlier choice stays in force and no change is
    // announced.
    installer->SetDownloadLocation(file);
    ASSERT_EQ(processed.size(), 3);
    EXPECT_EQ(processed.last().at(0).value<SetLocationStatus>(), SetLocationStatus::FailedNoDirectory);
    EXPECT_EQ(installer->GetDownloadLocation(), chosen);
    EXPECT_EQ(changed.size(), 1);
}

// A pool task that builds the graph sets the product's manifest: until it
// ends the download location does not read it.
TEST_F(LocationsTest, WhileTheProductsGraphLoadsItsDownloadPathIsNotRead)
{
    const QString productPath =
        DataModel::InstallsPerMachine() ? "/var/zolva/machine-downloads" : "/var/zolva/user-downloads";
    ASSERT_EQ(installer->GetDownloadLocation(), productPath);
    // Marks the product as being loaded without starting a real task. The getter then falls back
    // to the default instead of waiting, and returns the product's path once the mark is taken
    // away.
    InstallerInternals::MarkGraphLoading(*installer, product);
    EXPECT_EQ(installer->GetDownloadLocation(), package.Home() + "/Downloads/Zolva");
    InstallerInternals::MarkGraphLoading(*installer, nullptr);
    EXPECT_EQ(installer->GetDownloadLocation(), productPath);

    // A chosen location needs nothing of the product.
    InstallerInternals::MarkGraphLoading(*installer, product);
    const QString chosen = Path("downloads");
    installer->SetDownloadLocation(chosen);
    EXPECT_EQ(installer->GetDownloadLocation(), chosen);
    InstallerInternals::MarkGraphLoading(*installer, nullptr);
}

TEST_F(LocationsTest, TheDownloadCacheFollowsTheCallerUntilTheDatabaseLocksIt)
{
    EXPECT_FALSE(installer->IsDownloadCacheLocationLocked());
    // A relative path is accepted and completed with the working folder. Unlike the installation
    // and download locations, setting the cache location creates no folder.
    EXPECT_TRUE(installer->SetDownloadCacheLocation("relative/cache"));
    EXPECT_EQ(installer->GetDownloadCacheLocation(), QDir::currentPath() + "/relative/cache");
    EXPECT_FALSE(QFileInfo::exists("relative/cache"));

    const QString database = package.DatabaseFile(IsRoot() ? Role::PerMachine : Role::PerUser);
    QDir().mkpath(QFileInfo(database).path());
    {
        StowkeeperCommon::DB::CacheDatabase records(database, Core::Database::OpenMode::ReadWrite);
        // The recorded package decides the location expected at the end, whose last folder is this
        // package's id.
        records.PutPackage(MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
    }
    // The record takes effect with this load. From then on the setter returns false, and the
    // recorded location replaces the relative one accepted before.
    ASSERT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
    EXPECT_TRUE(installer->IsDownloadCacheLocationLocked());
    EXPECT_FALSE(installer->SetDownloadCacheLocation(Path("elsewhere")));
    EXPECT_EQ(installer->GetDownloadCacheLocation(), "/var/cache/zolva/downloads/zolva.suite.package");
}

TEST_F(LocationsTest, AProductModelFindsItsProductsDirectory)
{
    product->SetInstallDir("/opt/zolva-tree/installed");
    MetaVariables::MetaVariablesManager variables;
    // The model has no directory of its own here; the facade finds the product through the index
    // they share.
    InstallClient::ProductUIModel model(product->GetIndex(), "Zolva Tree", "2024.1", "", 1, "", "", {}, {}, variables);
    EXPECT_EQ(installer->GetProductLocation(&model), "/opt/zolva-tree/installed");
    // An index that matches no product gives an empty string and a log line with id, version and
    // language, not an exception.
    InstallClient::ProductUIModel unknown(InstallClient::Index{"zolva.gone", Core::Version("1.0"), "de-de"}, "", "", "",
                                          1, "", "", {}, {}, variables);
    EXPECT_EQ(installer->GetProductLocation(&unknown), "");
    EXPECT_TRUE(Logged().contains("Cannot get product install dir for product model 'zolva.gone,v=1.0,l=de-de'"));
}

} // namespace
} // namespace ZolvaInstaller::Testing

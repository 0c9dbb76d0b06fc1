// The locations the facade hands the self remover, over real cache
// databases and a sandbox installer folder.
#include "core/core_constants.h"
#include "database/db/cache_database.h"
#include "installclient/package/application_cache_claim.h"
#include "installclient/package/self_remover.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/texts_fixture.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/privileges.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::Installer;
using InstallClient::SelfRemover;
using Role = Testing::TestPackage::Role;

namespace {

// Kept in ascending order, because tests compare this list directly with the keys of a QMap, which
// come sorted.
const QStringList installerKeys{"applicationCacheLocation", "installerCacheLocation", "installerLocation",
                                "instancesLocation"};
const QStringList backEndKeys{"stowkeeperDataBaseLocation", "stowkeeperLocation", "stowkeeperSharedManifestLocation"};

// SetUp puts every removable location in place with an empty database, so by default everything
// may go. Each test then changes one thing and looks at which keys drop out of the list.
class SelfRemovalListTest : public Testing::FacadeWithProductTest {
protected:
    void SetUp() override
    {
        // Must run first: the lines below take their paths from the package the base fixture
        // prepares.
        FacadeWithProductTest::SetUp();
        // Root works per machine and other users per user. The same distinction picks the database
        // below, so the cache folder and the database belong to one owner.
        const QString owner = Testing::IsRoot() ? "machine" : "user";
        cacheRoot = package.Home() + "/" + owner + "/installer/cache";
        // The installer's cache of an earlier run, an empty instances
        // folder, the application's cache and the back end's shared manifest.
        QDir().mkpath(cacheRoot + "/zolva.installer/zolva.suite.package,v=2024.1");
        QDir().mkpath(cacheRoot + "/instances");
        // On Linux Qt derives this path from XDG_CACHE_HOME, which the cacheHome member has
        // already redirected when SetUp runs.
        applicationCache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir(applicationCache).removeRecursively();
        // The claim marks the folder as made by the installer. Without it the folder stays off the
        // removal list, as a later test shows. Leftovers are removed first, so the claim is made
        // on a fresh folder.
        ASSERT_TRUE(InstallClient::ClaimApplicationCache(applicationCache));
        database = package.DatabaseFile(Testing::IsRoot() ? Role::PerMachine : Role::PerUser);
        // The folder has to exist before the shared manifest is written into it and the database
        // is opened there.
        QDir().mkpath(QFileInfo(database).path());
        Testing::WriteFileAt(QFileInfo(database).path() + "/shared.json", "{}");
        // The database the installs made (and the removals emptied).
        StowkeeperCommon::DB::CacheDatabase made(database, Core::Database::OpenMode::ReadWrite);
        // Opening for writing leaves a database without records, which means nothing refers to the
        // installer or the back end. The object closes at the end of SetUp, before a facade opens
        // the file.
        made.Open();
    }

    // A configured facade that runs from the sandbox installer folder.
    std::unique_ptr<Installer> MakeRemoving()
    {
        auto installer = MakeConfiguredInstaller();
        // The self remover takes the installer's location from this variable, so it has to be set
        // before GetSelfRemover is called.
        installer->GetMetaVariables()->SetVariable(Core::installerLocationVariableName, package.InstallerFolder());
        return installer;
    }

    // Uses a database object of its own that is gone on return, so a facade made afterwards finds
    // the record in the file.
    void Record(const std::function<void(StowkeeperCommon::DB::CacheDatabase&)>& put) const
    {
        StowkeeperCommon::DB::CacheDatabase writable(database, Core::Database::OpenMode::ReadWrite);
        put(writable);
    }

    // Nothing on the command line is "/", the home, relative or unresolved.
    void ExpectOnlySafeArguments(const SelfRemover& remover) const
    {
        const QStringList arguments = remover.GetArguments();
        // A location is passed as two neighbouring arguments, "--property" and then "key=value".
        // Stopping one short of the end keeps the look at i + 1 inside the list.
        for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments.at(i) != "--property") {
                continue;
            }
            // Takes everything after the first equals sign, so a path that contains one stays
            // whole: "key=/a=b" gives "/a=b".
            const QString value = arguments.at(i + 1).section('=', 1);
            EXPECT_TRUE(QDir::isAbsolutePath(value)) << value.toStdString();
            // The path is cleaned before it is compared, so a detour such as "/a/.." is recognised
            // as "/".
            EXPECT_NE(QDir::cleanPath(value), "/");
            EXPECT_NE(QDir::cleanPath(value), QDir::cleanPath(package.Home()));
            // An opening bracket left in the value would be a variable that was not replaced.
            EXPECT_FALSE(value.contains('[')) << value.toStdString();
        }
    }

    // The keys come in ascending order and without duplicates, so an expected list has to be
    // sorted too.
    static QStringList Keys(const SelfRemover& remover) { return remover.GetLocationsToRemove().keys(); }

    // Initialised after the base fixture's package and before SetUp runs. Where Qt honours the
    // variable, this keeps the recursive delete in SetUp inside the sandbox and away from the real
    // user's cache.
    Testing::EnvironmentOverride cacheHome{"XDG_CACHE_HOME", (package.Root() + "/xdg-cache").toUtf8().constData()};
    QString cacheRoot;
    QString applicationCache;
    QString database;
};

// With no record in the database all seven keys are listed, four for the installer and three for
// the back end, and each is checked for its exact path.
TEST_F(SelfRemovalListTest, WhenNothingRefersToThemEveryLocationGoes)
{
    const auto installer = MakeRemoving();
    const SelfRemover remover = installer->GetSelfRemover();
    QStringList expected = installerKeys + backEndKeys;
    // Sorted to match the key order of the map, whatever order the two lists above are kept in.
    expected.sort();
    EXPECT_EQ(Keys(remover), expected);
    const QMap<QString, QString>& locations = remover.GetLocationsToRemove();
    EXPECT_EQ(locations.value("installerLocation"), package.InstallerFolder());
    // The whole folder named after the installer's id is listed, not just the package folder that
    // SetUp created inside it.
    EXPECT_EQ(locations.value("installerCacheLocation"), cacheRoot + "/zolva.installer");
    EXPECT_EQ(locations.value("instancesLocation"), cacheRoot + "/instances");
    EXPECT_EQ(locations.value("applicationCacheLocation"), applicationCache);
    EXPECT_EQ(locations.value("stowkeeperLocation"), package.StowkeeperFolder());
    EXPECT_EQ(locations.value("stowkeeperDataBaseLocation"), database);
    EXPECT_EQ(locations.value("stowkeeperSharedManifestLocation"), QFileInfo(database).path() + "/shared.json");
    EXPECT_EQ(remover.GetInstallerLocation(), package.InstallerFolder());
    EXPECT_EQ(remover.GetWorkingDirectory(), package.InstallerFolder());
    // Relative to the installer location two lines above, unlike the locations in the map.
    EXPECT_EQ(remover.GetInstallerExecutableFileName(), "Installer.app/Contents/MacOS/installer");
    EXPECT_EQ(remover.GetInstallerExecutableCheckSums().size(), 1);
    // The database is on the removal list and is also named separately for a check, which the
    // command line carries under its own key.
    EXPECT_EQ(remover.GetDataBaseToCheck(), database);
    EXPECT_TRUE(remover.GetArguments().contains(SelfRemover::databaseToCheckKey + "=" + database));
    ExpectOnlySafeArguments(remover);
}

// One record decides how much stays. A package that names this installer empties the list; a
// foreign package or product takes away only the three back-end keys and leaves the four of the
// installer.
TEST_F(SelfRemovalListTest, RecordsKeepWhatTheyReferTo)
{
    struct Case {
        const char* name;
        std::function<void(StowkeeperCommon::DB::CacheDatabase&)> put;
        QStringList expected;
    };
    const std::vector<Case> cases{
        // Packages of this installer keep the installer and the back end.
        {"a package of this installer",
         [](auto& db) { db.PutPackage(Testing::MakePackage("zolva.suite.package", "2024.1", "zolva.installer")); },
         {}},
        // Any record keeps the back end only.
        {"a package of another installer",
         [](auto& db) { db.PutPackage(Testing::MakePackage("zolva.other.package", "1.0", "zolva.other.installer")); },
         installerKeys},
        {"a product",
         [](auto& db) {
             db.PutProduct(Testing::MakeProduct("zolva.other", "1.0"), Testing::MakeDir("dir", "/opt/other"),
                           Testing::MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
         },
         installerKeys},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the record of the previous case. Otherwise the package from the first case would
        // go on protecting the installer in the other two.
        QFile::remove(database);
        Record(test.put);
        // Made after the record is written, so the facade sees it.
        const auto installer = MakeRemoving();
        const SelfRemover remover = installer->GetSelfRemover();
        EXPECT_EQ(Keys(remover), test.expected);
        ExpectOnlySafeArguments(remover);
    }
    // Checked once after the loop, as the log covers all the cases. The texts must match the
    // logged lines to the letter.
    EXPECT_TRUE(Logged().contains("Found a reference to Installer in the current database"));
    EXPECT_TRUE(Logged().contains("Found a reference to Stowkeeper in the current databse"));
}

TEST_F(SelfRemovalListTest, AMissingPieceGivesItsErrorAndNoLocations)
{
    {
        // No back-end handle before the configuration is loaded.
        const auto installer = MakeInstaller();
        // An instance exists but no configuration has been loaded, so the step that fails is the
        // one that asks for the back end.
        installer->CreateInstanceObject(QString());
        const SelfRemover remover = installer->GetSelfRemover();
        EXPECT_TRUE(Keys(remover).isEmpty());
        EXPECT_TRUE(Logged().contains("Failed to get stowkeeper object"));
        // Not even a single location pair may reach the command line when the list could not be
        // built.
        EXPECT_FALSE(remover.GetArguments().contains("--property"));
    }
    const auto installer = MakeConfiguredInstaller();
    // An empty value counts as not set. This facade is otherwise fully configured, so the location
    // is the only missing piece.
    installer->GetMetaVariables()->SetVariable(Core::installerLocationVariableName, QString());
    const SelfRemover remover = installer->GetSelfRemover();
    EXPECT_TRUE(Keys(remover).isEmpty());
    EXPECT_TRUE(Logged().contains("Failed to get path to installer installation location (variable was not set)"));
}

// The removing copy takes the installer folder's signed list and nothing
// else from it, so a file of the user's there keeps nothing off the list;
// an application cache the installer did not make is not its to remove.
TEST_F(SelfRemovalListTest, TheInstallerFolderGoesByItsListAndOnlyAnOwnApplicationCache)
{
    Testing::WriteFileAt(package.InstallerFolder() + "/holiday.jpg", "not the installer's");
    // Removing the folder takes the claim from SetUp with it; the file written next stands in a
    // cache folder that was not claimed.
    QDir(applicationCache).removeRecursively();
    Testing::WriteFileAt(applicationCache + "/notes.txt", "the user's");
    const auto installer = MakeRemoving();
    const SelfRemover remover = installer->GetSelfRemover();
    EXPECT_TRUE(Keys(remover).contains("installerLocation"));
    // The key is left out and the reason is logged, while the other locations stay on the list: a
    // refusal concerns one location, not the whole removal.
    EXPECT_FALSE(Keys(remover).contains("applicationCacheLocation"));
    EXPECT_TRUE(Logged().contains(
        QString("Self-removal leaves the application cache '%1' alone: the installer did not make it")
            .arg(applicationCache)));
    ExpectOnlySafeArguments(remover);
}

// Each case spoils one location and expects just that key to be missing. The check of the
// arguments runs as well, so a refused path must not slip in under another key.
TEST_F(SelfRemovalListTest, LocationsOutsideTheirRootOrBehindLinksAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(Installer&)> spoil;
        QString key; // the location that must be missing
    };
    const std::vector<Case> cases{
        {"the installer runs from the home folder",
         [&](Installer& installer) {
             installer.GetMetaVariables()->SetVariable(Core::installerLocationVariableName, package.Home());
         },
         "installerLocation"},
        {"the installer runs from /",
         [](Installer& installer) {
             installer.GetMetaVariables()->SetVariable(Core::installerLocationVariableName, "/");
         },
         "installerLocation"},
        {"the application cache is the user's cache folder",
         [&](Installer& installer) {
             // This is the folder that holds the caches of all the user's applications, so
             // removing it would take far more than the installer's own.
             installer.GetMetaVariables()->SetVariable(
                 Core::applicationCacheVariableName,
                 QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
         },
         "applicationCacheLocation"},
        {"the application cache is outside the user's cache folder",
         [&](Installer& installer) {
             // An absolute, existing folder of the installer, but not below the user's cache
             // folder: being a real path is not enough.
             installer.GetMetaVariables()->SetVariable(Core::applicationCacheVariableName, cacheRoot);
         },
         "applicationCacheLocation"},
        {"the installer cache is a link",
         [&](Installer&) {
             // The real folder is replaced by a link to the logs; listing it could lead the
             // removal to what lies behind the link.
             const QString cache = cacheRoot + "/zolva.installer";
             QDir(cache).removeRecursively();
             // A failed assertion leaves only this lambda; the loop carries on with the case.
             ASSERT_TRUE(QFile::link(package.Root() + "/logs", cache));
         },
         "installerCacheLocation"},
        {"the shared manifest is a link",
         [&](Installer&) {
             const QString shared = QFileInfo(database).path() + "/shared.json";
             QFile::remove(shared);
             // The target is a genuine manifest of the back end, so it is the link itself that is
             // refused and not what it points to.
             ASSERT_TRUE(QFile::link(package.StowkeeperManifestPath(), shared));
         },
         "stowkeeperSharedManifestLocation"},
        // Last: the back end cannot be configured again without it.
        // Neither a signed manifest nor the back end's signed file list.
        {"the back end's folder holds nothing signed that says it is the back end's",
         [&](Installer&) {
             // Only the two signatures go; the manifest and the file list stay. Either signature
             // could still vouch for the folder, so both have to be removed.
             QFile::remove(package.StowkeeperManifestPath() + ".sig");
             QFile::remove(package.StowkeeperFolder() + "/filelist.json.sig");
         },
         "stowkeeperLocation"},
    };
    // Variables are fresh in each case because each has its own facade, but changes on disk stay
    // for the cases after it. That is why the order counts and why only the case's own key is
    // checked.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto installer = MakeRemoving();
        // Applied after the configuration is loaded and before the remover is asked for, so the
        // facade is complete and only the location is wrong.
        test.spoil(*installer);
        const SelfRemover remover = installer->GetSelfRemover();
        EXPECT_FALSE(Keys(remover).contains(test.key)) << Keys(remover).join(' ').toStdString();
        ExpectOnlySafeArguments(remover);
    }
}

} // namespace

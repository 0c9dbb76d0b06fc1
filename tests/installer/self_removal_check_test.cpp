// What a self-removing copy checks before it removes anything: the cache
// database it was told to look at, read again once it holds the lock.
#include "database/db/cache_database.h"
#include "installclient/package/self_remover.h"
#include "installer/self_removal_check.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/temp_tree.h"

#include <QDir>

#include <functional>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace self_removal_check_test {
namespace {

using InstallClient::SelfRemovalCheck;
using InstallClient::SelfRemover;
using Database = StowkeeperCommon::DB::CacheDatabase;

// Builds real cache databases in temporary trees, hands their paths to SelfRemovalCheck as the
// properties of a self-removal, and compares its verdict with the expected one. Refusal answers
// for the whole set of properties and LocationRefusal for one location; both return a text that is
// empty when the removal may go ahead. Locations from the signed manifests reach the check through
// UseSignedLocations, which the tests that need them call before asking. Databases are written
// through temporary objects that are gone by the end of their statement, so the check reads what
// is on disk.
TEST(SelfRemovalCheck, TheDatabaseReadAgainDecides)
{
    const struct {
        const char* name;
        // Fills the database; null: there is none.
        std::function<void(const QString&)> make;
        // True adds stowkeeperDataBaseLocation to the properties, which asks for the database
        // itself to go along with the installer.
        bool backEndGoes;
        bool refused;
    } cases[] = {
        // Nothing says the back end is no longer used (and no removal of
        // this installer's took the database): it stays.
        {"no database any more, the back end would go", nullptr, true, true},
        {"no database any more, the back end stays", nullptr, false, false},
        {"an empty database", [](const QString& path) { Database(path, Core::Database::OpenMode::ReadWrite).Open(); },
         true, false},
        {"a package of this installer again",
         [](const QString& path) {
             // The owner is the id the check is built with, so this record refuses the removal
             // even though the back end stays.
             Database(path, Core::Database::OpenMode::ReadWrite)
                 .PutPackage(MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
         },
         false, true},
        {"another installer's package, the back end stays",
         [](const QString& path) {
             Database(path, Core::Database::OpenMode::ReadWrite)
                 .PutPackage(MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
         },
         false, false},
        {"another installer's package, the back end would go",
         [](const QString& path) {
             // The same record as in the row before; only backEndGoes differs, and that alone
             // turns the verdict. A foreign package needs the back end but not this installer.
             Database(path, Core::Database::OpenMode::ReadWrite)
                 .PutPackage(MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
         },
         true, true},
        {"a file that is no database", [](const QString& path) { WriteFileAt(path, "not a database"); }, false, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        TempTree temp;
        const QString database = temp.Join("stowkeeper/stowkeeper.db");
        if (one.make) {
            one.make(database);
        }
        // installerLocation is the same folder the check is constructed with, so the location
        // itself gives no reason to refuse and the verdict rests on the database.
        QMultiMap<QString, QString> properties{{SelfRemover::databaseToCheckKey, database},
                                               {"installerLocation", temp.Join("installer")}};
        if (one.backEndGoes) {
            properties.insert("stowkeeperDataBaseLocation", database);
        }
        const SelfRemovalCheck check(temp.Join("installer"), "zolva.installer", temp.Join("cache/Zolva/installer"));
        // The reason is streamed as well, so a row that is refused against expectation shows why;
        // a row wrongly let through shows an empty text.
        EXPECT_EQ(!check.Refusal(properties).isEmpty(), one.refused) << check.Refusal(properties).toStdString();
    }
    // The installer folder matches here too; what is missing is the databaseToCheckKey entry.
    // Naming no database is refused, whereas naming one that does not exist is accepted as long as
    // the back end stays.
    const SelfRemovalCheck check("/opt/zolva/installer", "zolva.installer", "/home/ann/.cache/Zolva/installer");
    EXPECT_FALSE(check.Refusal({{"installerLocation", "/opt/zolva/installer"}}).isEmpty())
        << "without a database to look at nothing goes";
}

// Another instance's database keeps the installer when it refers to it, and
// the back end's program when it holds anything.
TEST(SelfRemovalCheck, OtherInstancesDatabasesAreReadAgainToo)
{
    TempTree temp;
    const QString current = temp.Join("current/stowkeeper.db");
    const QString ours = temp.Join("ours/stowkeeper.db");
    const QString others = temp.Join("others/stowkeeper.db");
    // The database under databaseToCheckKey stays empty throughout, so any refusal below comes
    // from the other one.
    Database(current, Core::Database::OpenMode::ReadWrite).Open();
    Database(ours, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
    Database(others, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
    const SelfRemovalCheck check(temp.Join("installer"), "zolva.installer", temp.Join("cache/Zolva/installer"));
    const auto refused = [&](const QString& other, bool programGoes) {
        // The key of another instance's database carries a number as suffix; one such entry is
        // enough here.
        QMultiMap<QString, QString> properties{{SelfRemover::databaseToCheckKey, current},
                                               {SelfRemover::otherDataBaseToCheckKey + "1", other},
                                               {"installerCacheLocation", temp.Join("cache/zolva.installer")}};
        if (programGoes) {
            properties.insert("stowkeeperLocation", temp.Join("stowkeeper"));
        }
        return !check.Refusal(properties).isEmpty();
    };
    // Refused with the back end's program staying, because the record names this installer as
    // owner.
    EXPECT_TRUE(refused(ours, false));
    EXPECT_TRUE(refused(others, true));
    EXPECT_FALSE(refused(others, false));
    // Another instance's database that is gone counts as holding nothing, even when the program
    // goes. A missing main database is stricter: with the back end going it refuses.
    EXPECT_FALSE(refused(temp.Join("gone/stowkeeper.db"), true));
}

// An instance's database that the command line does not name (one
// installed into while the copy waited for the lock) is found below the
// default database's folder and read again as well.
TEST(SelfRemovalCheck, InstanceDatabasesAreFoundWithoutBeingNamed)
{
    TempTree temp;
    const QString state = temp.MakeDir("stowkeeper");
    const QString current = QDir(state).filePath("stowkeeper.db");
    Database(current, Core::Database::OpenMode::ReadWrite).Open();
    // Two folders below the state folder, and never put into the properties; the check can only
    // learn of it by searching.
    const QString unnamed = QDir(state).filePath("instances/second/stowkeeper.db");
    SelfRemovalCheck check(temp.Join("installer"), "zolva.installer", temp.Join("cache/Zolva/installer"));
    // The three empty lists leave the signed cache, instances and back-end folders unset; the
    // folder and file name that follow together give the path of the current database, where the
    // search starts.
    check.UseSignedLocations({}, {}, {}, state, "stowkeeper.db");
    const QMultiMap<QString, QString> installerGoes{{SelfRemover::databaseToCheckKey, current},
                                                    {"installerLocation", temp.Join("installer")}};
    QMultiMap<QString, QString> programGoes = installerGoes;
    programGoes.insert("stowkeeperLocation", temp.Join("stowkeeper-program"));
    // The baseline before the second database exists. The same check object is asked again after
    // each write, so a result kept from this call would make the later expectations fail.
    EXPECT_EQ(check.Refusal(installerGoes), QString());

    Database(unnamed, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
    EXPECT_EQ(check.Refusal(installerGoes), QString()) << "another installer's records keep only the back end";
    EXPECT_NE(check.Refusal(programGoes), QString());

    // Goes into the same unnamed database, now with this installer as owner, so the properties
    // accepted twice above are refused.
    Database(unnamed, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
    EXPECT_NE(check.Refusal(installerGoes), QString());
}

// The installer's cache, its instances folder and the back end's folder are
// the ones the signed manifests give, path for path; a folder of the user's
// that only ends in the same name stays.
TEST(SelfRemovalCheck, LocationsAreTheSignedOnesPathForPath)
{
    SelfRemovalCheck check("/opt/zolva/installer", "zolva.installer", "/home/ann/.cache/Zolva/installer");
    check.UseSignedLocations({"/home/ann/zolva/installer/cache/zolva.installer"},
                             {"/home/ann/zolva/installer/cache/instances"}, {"/opt/zolva/stowkeeper"},
                             "/home/ann/zolva/stowkeeper", "stowkeeper.db");
    // Equals the folder and file name given to UseSignedLocations, joined.
    const QString database = "/home/ann/zolva/stowkeeper/stowkeeper.db";
    // Accepted rows name a signed path, one of them with a "./" in the middle, so paths are
    // compared after normalising. Refused rows include ones whose last part matches:
    // /home/ann/Documents/zolva.installer ends like the signed cache but lies elsewhere.
    const struct {
        const char* key;
        const char* path;
        bool refused;
    } cases[] = {
        {"installerCacheLocation", "/home/ann/zolva/installer/cache/zolva.installer", false},
        {"installerCacheLocation", "/home/ann/zolva/installer/cache/./zolva.installer", false},
        {"installerCacheLocation", "/home/ann/Documents/zolva.installer", true},
        {"instancesLocation", "/home/ann/zolva/installer/cache/instances", false},
        {"instancesLocation", "/home/ann/work/instances", true},
        {"stowkeeperLocation", "/home/ann/tools/stowkeeper", true},
        {"stowkeeperDataBaseLocation", "/home/ann/none/stowkeeper.db", true},
        {"stowkeeperSharedManifestLocation", "/home/ann/shared.json", true},
        {"installerLocation", "/home/ann/.local/bin", true},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(!check.LocationRefusal(one.key, one.path, database).isEmpty(), one.refused)
            << one.key << " " << one.path;
    }
}

} // namespace
} // namespace self_removal_check_test
} // namespace ZolvaInstaller::Testing

// What a self-removing copy checks before it removes anything: the cache
// database it was told to look at, read again once it holds the lock.
#include "database/db/cache_database.h"
#include "installclient/package/self_remover.h"
#include "installer/self_removal_check.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/temp_tree.h"

#include <functional>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace self_removal_check_test {
namespace {

using InstallClient::SelfRemovalCheck;
using InstallClient::SelfRemover;
using Database = StowkeeperCommon::DB::CacheDatabase;

TEST(SelfRemovalCheck, TheDatabaseReadAgainDecides)
{
    const struct {
        const char* name;
        // Fills the database; null: there is none.
        std::function<void(const QString&)> make;
        bool backEndGoes;
        bool refused;
    } cases[] = {
        {"no database any more", nullptr, true, false},
        {"an empty database", [](const QString& path) { Database(path, Core::Database::OpenMode::ReadWrite).Open(); },
         true, false},
        {"a package of this installer again",
         [](const QString& path) {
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
        QMultiMap<QString, QString> properties{{SelfRemover::databaseToCheckKey, database},
                                               {"installerLocation", temp.Join("installer")}};
        if (one.backEndGoes) {
            properties.insert("stowkeeperDataBaseLocation", database);
        }
        const SelfRemovalCheck check(temp.Join("installer"), "zolva.installer", temp.Join("cache/Zolva/installer"));
        EXPECT_EQ(!check.Refusal(properties).isEmpty(), one.refused) << check.Refusal(properties).toStdString();
    }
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
    Database(current, Core::Database::OpenMode::ReadWrite).Open();
    Database(ours, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
    Database(others, Core::Database::OpenMode::ReadWrite)
        .PutPackage(MakePackage("zolva.other.package", "1.0", "zolva.other.installer"));
    const SelfRemovalCheck check(temp.Join("installer"), "zolva.installer", temp.Join("cache/Zolva/installer"));
    const auto refused = [&](const QString& other, bool programGoes) {
        QMultiMap<QString, QString> properties{{SelfRemover::databaseToCheckKey, current},
                                               {SelfRemover::otherDataBaseToCheckKey + "1", other},
                                               {"installerCacheLocation", temp.Join("cache/zolva.installer")}};
        if (programGoes) {
            properties.insert("stowkeeperLocation", temp.Join("stowkeeper"));
        }
        return !check.Refusal(properties).isEmpty();
    };
    EXPECT_TRUE(refused(ours, false));
    EXPECT_TRUE(refused(others, true));
    EXPECT_FALSE(refused(others, false));
    EXPECT_FALSE(refused(temp.Join("gone/stowkeeper.db"), true));
}

} // namespace
} // namespace self_removal_check_test
} // namespace ZolvaInstaller::Testing

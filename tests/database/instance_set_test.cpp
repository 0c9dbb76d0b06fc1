/*
 * Checks how InstanceSet puts a question to the databases of the instances other than the current
 * one. SetUp writes the databases below a temporary root and Load builds the registry from that
 * tree, so folders have to exist before Load runs. Each test then pairs the registry with a
 * current instance and reads both the answer and the log, since the log shows which databases were
 * opened, skipped or counted as a match. Named instances are visited in the order alpha, bravo,
 * charlie, and the default one comes last.
 */
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "database/instance_set.h"
#include "tests/database/database_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <stdexcept>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::Core::Utils;
using namespace ZolvaInstaller::StowkeeperCommon;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

// Instances on disk below a cache root: the default one's database at the
// root, each named one's below instances/<id>/.
//   ""       the default instance: /opt/default, a package of zolva.default.installer
//   alpha    /opt/alpha, a package of zolva.alpha.installer
//   bravo    an instance folder without a database
//   charlie  /opt/charlie, a package of zolva.installer
class InstanceSetTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        Register(DatabaseOf(""), "/opt/default", "zolva.default.installer");
        files.MakeDir("instances/alpha");
        Register(DatabaseOf("alpha"), "/opt/alpha", "zolva.alpha.installer");
        files.MakeDir("instances/bravo");
        Register(DatabaseOf("charlie"), "/opt/charlie", "zolva.installer");
        // Comes last because the registry is read from the folders made above; a test that adds a
        // folder later has to call Load again.
        Load();
    }

    // The empty id stands for the default instance, whose file is at the root; "charlie" gives
    // instances/charlie/stowkeeper.db.
    QString DatabaseOf(const QString& id) const
    {
        return id.isEmpty() ? files.Join("stowkeeper.db") : files.Join("instances/" + id + "/stowkeeper.db");
    }

    static void Register(const QString& file, const QString& dir, const QString& installer)
    {
        // A local object, so it is destroyed before the file is removed, damaged or opened by a
        // test. The instances differ only in folder and installer id; component, product and
        // package ids are the same in each.
        CacheDatabase database(file, OpenMode::ReadWrite);
        database.PutComponent(MakeComponent("zolva.tool", "1.0"), MakeProduct("zolva.suite", "1.0"),
                              MakeDir("dir", dir), MakePackage("zolva.tool.pkg", "1.0", installer));
    }

    // Reads the instances from disk, as the installer does at start.
    void Load()
    {
        // Destroys the registry of an earlier call, so tests fetch their Instance() pointers after
        // the last Load().
        locations = std::make_unique<LocationInstances>(QDir(files.Path()));
        locations->InitializeStowkeeperInstances(QDir(files.Join("packages")), QFileInfo(DatabaseOf("")));
    }

    // Returns null when no instance has the id. InstanceSet answers no to a null current instance,
    // so a mistyped id would not crash but make a "false" case pass for the wrong reason.
    BaseInstance* Instance(const QString& id)
    {
        BaseInstance* found = nullptr;
        locations->Traverse([&](BaseInstance* instance) {
            if (instance->id == id) {
                found = instance;
            }
        });
        return found;
    }

    TempTree files;
    std::unique_ptr<LocationInstances> locations;
};

TEST_F(InstanceSetTest, QuestionsAreAnsweredByTheOtherInstancesOnly)
{
    const struct {
        const char* what;
        QString current;
        std::function<bool(InstanceSet&)> question;
        bool answer;
        // Left empty where the answer is no, and then not looked for.
        QString line; // logged for the answer
    } cases[] = {
        {"directory of another instance, with a trailing slash", "",
         [](InstanceSet& set) { return set.IsDirectoryOccupied("/opt/charlie/"); }, true,
         "Directory '/opt/charlie/' is occupied by instance 'charlie'"},
        {"own directory", "", [](InstanceSet& set) { return set.IsDirectoryOccupied("/opt/default"); }, false, ""},
        {"the default instance is asked last", "charlie",
         [](InstanceSet& set) { return set.IsDirectoryOccupied("/opt/default"); }, true,
         "Directory '/opt/default' is occupied by instance ''"},
        {"other directory", "", [](InstanceSet& set) { return set.IsDirectoryOccupied("/opt/charlie/sub"); }, false,
         ""},
        {"installer named by another instance", "",
         [](InstanceSet& set) { return set.IsThereInstallerIdReference("zolva.installer"); }, true,
         "Found a reference to Installer, instance: 'charlie', InstallerId: 'zolva.installer'"},
        {"installer named only by the current instance", "charlie",
         [](InstanceSet& set) { return set.IsThereInstallerIdReference("zolva.installer"); }, false, ""},
        {"records elsewhere", "charlie", [](InstanceSet& set) { return set.AreThereAnyRecords(); }, true,
         "There are some records in the database, instance: 'alpha'"},
    };
    for (const auto& c : cases) {
        // The order of visits explains the last check in this loop. With charlie as current, a
        // question about /opt/default passes alpha, skips bravo for lack of a database and matches
        // at the default instance. The records question already matches at alpha, so bravo is not
        // reached and no line about it is required.
        InstanceSet set(locations.get(), Instance(c.current));
        // The log grows over the cases; only lines from this index on belong to the current
        // question.
        const int before = Logged().size();
        EXPECT_EQ(c.question(set), c.answer) << c.what;
        const QStringList lines = Logged().mid(before);
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(lines.contains(c.line)) << c.what;
        }
        // The missing database is passed over, not answered for (alpha
        // comes before it).
        EXPECT_TRUE(c.line.contains("'alpha'") ||
                    lines.contains("Database '" + DatabaseOf("bravo") + "' doesn't exist in instance 'bravo'"))
            << c.what;
    }
}

TEST_F(InstanceSetTest, DatabaseWithOnlyItsVersionRowHasNoRecords)
{
    QFile::remove(DatabaseOf("alpha"));
    QFile::remove(DatabaseOf("charlie"));
    // Recreates the file with its tables but without registrations. The temporary is gone at the
    // end of the statement, which leaves charlie as the only other instance with a database.
    CacheDatabase(DatabaseOf("charlie"), OpenMode::ReadWrite).Open();
    InstanceSet set(locations.get(), Instance(""));
    EXPECT_FALSE(set.AreThereAnyRecords());
    // One database is visited, so the four lines are four table counts for charlie.
    EXPECT_EQ(Logged().filter("Get records count from DB table").size(), 4);

    // One row in one table is enough, even with no component or product. The same InstanceSet sees
    // it, so the earlier answer is not remembered; the second question adds four more log lines, 4
    // + 4 = 8.
    SqliteCli(DatabaseOf("charlie"), "INSERT INTO install_dir (id, path) VALUES ('dir', '/opt/x');");
    EXPECT_TRUE(set.AreThereAnyRecords());
    EXPECT_EQ(Logged().filter("Get records count from DB table").size(), 8);
}

TEST_F(InstanceSetTest, OnlyOneOtherDatabaseIsOpenAtATime)
{
    files.MakeDir("instances/delta");
    Register(DatabaseOf("delta"), "/opt/delta", "zolva.installer");
    // Needed for delta to be in the registry, which SetUp built before its folder existed.
    Load();
    QStringList visited;
    InstanceSet set(locations.get(), Instance(""));
    const bool found = set.TraverseOtherDb([&](CacheDatabase* database, BaseInstance* instance) {
        visited.append(instance->id);
        database->CheckOpenConnection();
        EXPECT_EQ(QFileInfo(database->GetDbLocation()), QFileInfo(DatabaseOf(instance->id)));
        // True ends the traversal and becomes its result; false moves on to the next database.
        return instance->id == "delta";
    });
    EXPECT_TRUE(found);
    // bravo has no database to visit.
    EXPECT_EQ(visited, (QStringList{"alpha", "charlie", "delta"}));
    const QStringList lines = Logged();
    const auto closed = lines.indexOf("CacheDatabase: Connection to " + DatabaseOf("charlie") + " is closed.");
    const auto opened = lines.indexOf("Opening connection to " + DatabaseOf("delta") + ".");
    // indexOf gives -1 for a missing line, which would pass the comparison below, so the closing
    // line must be found first. A missing opening line fails there by itself, as -1 is not above a
    // valid index.
    ASSERT_GE(closed, 0);
    EXPECT_LT(closed, opened);
    EXPECT_TRUE(Logged().contains("Found the match in 'delta' instance database"));
}

// A database that exists but cannot answer may hold anything: the instance
// counts as occupying the folder, naming the installer and holding rows, and
// the log names it. A missing database stays a skip (bravo, above).
TEST_F(InstanceSetTest, ALockedOrDamagedDatabaseCountsAsAMatchThatNamesItsInstance)
{
    const struct {
        const char* what;
        // Returns the process that holds the lock, or null when the damage is in the file itself.
        // The caller keeps it for the whole iteration.
        std::function<std::unique_ptr<ProbeProcess>(const QString& file)> spoil;
    } cases[] = {
        {"damaged",
         [](const QString& file) {
             WriteFileAt(file, QByteArray(4096, 'x'));
             return std::unique_ptr<ProbeProcess>();
         }},
        {"locked by a running transaction",
         [](const QString& file) {
             auto holder = std::make_unique<ProbeProcess>(QStringList{"lock", file, "120000"});
             // Waiting for this line makes sure the lock is held before any question is asked.
             EXPECT_EQ(holder->ReadLine(), "locked");
             return holder;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a sound alpha database, so the damage of the first case does not reach the
        // locked one.
        QFile::remove(DatabaseOf("alpha"));
        Register(DatabaseOf("alpha"), "/opt/alpha", "zolva.alpha.installer");
        const std::unique_ptr<ProbeProcess> holder = c.spoil(DatabaseOf("alpha"));
        InstanceSet set(locations.get(), Instance(""));
        const int before = Logged().size();
        // No instance has this folder registered, so a yes can only come from alpha being
        // unreadable.
        EXPECT_TRUE(set.IsDirectoryOccupied("/opt/nowhere"));
        EXPECT_EQ(set.AnsweringInstance(), "alpha");
        EXPECT_EQ(
            Logged().mid(before).filter("of instance 'alpha' cannot be read, so the instance counts as a match").size(),
            1);
        if (!holder) {
            EXPECT_TRUE(set.IsThereInstallerIdReference("zolva.nobody"));
            EXPECT_TRUE(set.AreThereAnyRecords());
        }
    }
    // Readable again: the real answers.
    InstanceSet set(locations.get(), Instance(""));
    // The last iteration registered alpha afresh and its holder has been destroyed, so the same
    // question now gets a no.
    EXPECT_FALSE(set.IsDirectoryOccupied("/opt/nowhere"));
    // An empty string here means that nobody answered, but it is also the id of the default
    // instance; read it together with the result of the question.
    EXPECT_EQ(set.AnsweringInstance(), "");
    EXPECT_TRUE(set.IsDirectoryOccupied("/opt/alpha"));
    EXPECT_EQ(set.AnsweringInstance(), "alpha");
}

TEST_F(InstanceSetTest, ExceptionOutsideTheDatabaseFamilyReachesTheCaller)
{
    QStringList visited;
    InstanceSet set(locations.get(), Instance(""));
    // The return type has to be spelled out: a body that only throws would be deduced as void and
    // not fit a visitor returning bool. Unlike an unreadable database, this error is not taken as
    // a match, and the traversal stops at alpha.
    EXPECT_THROW(set.TraverseOtherDb([&](CacheDatabase*, BaseInstance* instance) -> bool {
        visited.append(instance->id);
        throw std::runtime_error("visitor failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(visited, QStringList{"alpha"});
}

TEST_F(InstanceSetTest, MissingRegistryCurrentInstanceOrInterfaceAnswersNo)
{
    // Says yes to whatever it is shown, so a false result proves that no database was visited.
    const auto visitAll = [](CacheDatabase*, BaseInstance*) { return true; };
    EXPECT_FALSE(InstanceSet(nullptr, Instance("")).TraverseOtherDb(visitAll));
    EXPECT_TRUE(Logged().contains("Not able to get instances object"));
    EXPECT_FALSE(InstanceSet(locations.get(), nullptr).TraverseOtherDb(visitAll));
    EXPECT_TRUE(Logged().contains("Not able to get current instance object"));

    // Instances that cannot name a database file are passed over.
    LocationInstances plain(QDir(files.Path()));
    // The plain initialisation yields instances without the cache folder interface, unlike
    // InitializeStowkeeperInstances in Load.
    plain.InitializeInstances();
    InstanceImpl current("");
    EXPECT_FALSE(InstanceSet(&plain, &current).TraverseOtherDb(visitAll));
    for (const char* id : {"alpha", "bravo", "charlie"}) {
        EXPECT_TRUE(Logged().contains(QString("Failed to get IStowkeeperCacheFolders interface '%1'").arg(id)));
    }
}

TEST_F(InstanceSetTest, RegistryOfOnlyTheCurrentInstanceOpensNothing)
{
    Core::Log::SetDebugLogLevel(true);
    TempTree empty;
    LocationInstances alone(QDir(empty.Path()));
    alone.InitializeStowkeeperInstances(QDir(empty.Join("packages")), QFileInfo(empty.Join("stowkeeper.db")));
    // A separate object with the default id, not the registry's own, so the current instance has
    // to be recognised by id and not by pointer.
    StowkeeperInstance current("");
    const int before = Logged().size();
    EXPECT_FALSE(InstanceSet(&alone, &current).IsDirectoryOccupied("/opt/default"));
    const QStringList lines = Logged().mid(before);
    EXPECT_EQ(lines.count("Skipping current instance"), 1);
    EXPECT_TRUE(lines.filter("Cache database object is created").isEmpty());
}

} // namespace

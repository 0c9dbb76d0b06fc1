// The first opening of a missing cache database creates it: killed at any
// point of that, or raced by other processes creating it too, the file under
// the database's name is either absent or complete, and every later opening
// works.
#include "database/db/cache_database.h"
#include "tests/database/database_test_support.h"
#include "tests/support/process_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

QProcessEnvironment FaultEnvironment(const QMap<QString, QString>& settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", FAULT_SHIM_LIBRARY);
    environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        environment.insert(it.key(), it.value());
    }
    return environment;
}

class DatabaseCreationTest : public MainLogTest {
protected:
    QStringList FolderEntries() const
    {
        return QDir(files.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    TempTree files;
    const QString path = files.Join("stowkeeper.db");
};

TEST_F(DatabaseCreationTest, AKillAtAnyPointLeavesNoDatabaseOrACompleteOne)
{
    int kills = 0;
    for (int killAt = 1; killAt <= 200; ++killAt) {
        ProbeProcess probe(
            {"create", path, "100000000"},
            FaultEnvironment({{"ZOLVA_FAULT_KILL_AT", QString::number(killAt)}, {"ZOLVA_FAULT_PATH", path}}));
        ASSERT_TRUE(probe.process.waitForFinished(60000));
        if (probe.process.exitStatus() == QProcess::NormalExit) {
            ASSERT_EQ(probe.process.exitCode(), 0) << "at change " << killAt;
            break;
        }
        ++kills;
        if (IsPresent(path)) {
            EXPECT_EQ(SqliteCli(path, "SELECT value FROM option WHERE name='version';"), QStringList{"0.1"})
                << "killed at change " << killAt;
            QFile::remove(path);
        }
        // The next creation clears what the killed one left beside it.
        ProbeProcess next({"create", path, "100000000"});
        EXPECT_EQ(next.Finish(), 0) << "after a kill at change " << killAt;
        EXPECT_EQ(FolderEntries(), QStringList{"stowkeeper.db"}) << "after a kill at change " << killAt;
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_GE(kills, 5) << "killed at every change the creation makes";
    EXPECT_EQ(FolderEntries(), QStringList{"stowkeeper.db"});
}

// Processes that all found the database missing: each is stopped at its first
// write of its own file and all go on together. One file wins; every process
// opens that one, and nothing else is left.
TEST_F(DatabaseCreationTest, ConcurrentCreatorsAllOpenTheOneFileThatWins)
{
    std::vector<std::unique_ptr<ProbeProcess>> creators;
    for (int i = 0; i < 4; ++i) {
        creators.push_back(std::make_unique<ProbeProcess>(
            QStringList{"create", path, "100000000"},
            FaultEnvironment(
                {{"ZOLVA_FAULT_KILL_AT", "1"}, {"ZOLVA_FAULT_PATH", ".creating"}, {"ZOLVA_FAULT_STOP", "1"}})));
    }
    for (const auto& creator : creators) {
        ASSERT_TRUE(creator->process.waitForStarted(60000));
        ASSERT_TRUE(WaitUntilStopped(creator->process)) << "a creator did not reach its own file";
    }
    EXPECT_FALSE(IsPresent(path));
    for (const auto& creator : creators) {
        kill(static_cast<pid_t>(creator->process.processId()), SIGCONT);
    }
    for (const auto& creator : creators) {
        EXPECT_EQ(creator->Finish(), 0);
    }
    EXPECT_EQ(FolderEntries(), QStringList{"stowkeeper.db"});
    EXPECT_EQ(SqliteCli(path, "PRAGMA integrity_check;"), QStringList{"ok"});
    EXPECT_EQ(SqliteCli(path, "SELECT value FROM option WHERE name='version';"), QStringList{"0.1"});
}

// A creation killed after another run had made the database leaves its file
// beside the database that exists: the next run that opens it to write
// removes that file, and never one whose creator still holds it.
TEST_F(DatabaseCreationTest, AnAbandonedCreationBesideAnExistingDatabaseGoesWithTheNextWriter)
{
    {
        CacheDatabase first(path, OpenMode::ReadWrite);
        first.Open();
    }
    const QString abandoned = files.WriteFile("stowkeeper.db.0badc0de.creating", "half a schema");
    const QString held = files.WriteFile("stowkeeper.db.00c0ffee.creating", "being written");
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    {
        CacheDatabase reader(path, OpenMode::Read);
        reader.Open();
    }
    EXPECT_TRUE(IsPresent(abandoned)) << "a reader changes nothing";
    {
        CacheDatabase writer(path, OpenMode::ReadWrite);
        writer.Open();
    }
    EXPECT_FALSE(IsPresent(abandoned));
    EXPECT_TRUE(IsPresent(held)) << "its creator still holds it";
    ::close(holder);
    EXPECT_EQ(SqliteCli(path, "SELECT value FROM option WHERE name='version';"), QStringList{"0.1"});
}

// The new file is synced once as a whole before it gets its name, so SQLite
// keeps no journal for it and syncs nothing on its own: stopped at the first
// change of any journal file, the creation is already done and no journal was
// ever made (before, SQLite wrote and synced one beside the new file), while
// the database keeps SQLite's own journal for every later writer.
TEST_F(DatabaseCreationTest, TheNewFileIsWrittenWithoutAJournalAndTheDatabaseKeepsItsOwn)
{
    ProbeProcess probe({"create", path, "100000000"},
                       FaultEnvironment(
                           {{"ZOLVA_FAULT_KILL_AT", "1"}, {"ZOLVA_FAULT_PATH", "-journal"}, {"ZOLVA_FAULT_STOP", "1"}}));
    ASSERT_TRUE(probe.process.waitForStarted(60000));
    const bool stopped = WaitUntilStopped(probe.process);
    EXPECT_TRUE(IsPresent(path)) << (stopped ? "stopped at a journal's change before the database had its name"
                                             : "the creation ended without its database");
    for (const QString& entry : FolderEntries()) {
        EXPECT_FALSE(entry.endsWith("-journal")) << entry.toStdString();
    }
    if (stopped) {
        kill(static_cast<pid_t>(probe.process.processId()), SIGCONT);
    }
    ASSERT_EQ(probe.Finish(), 0);

    EXPECT_EQ(SqliteCli(path, "PRAGMA journal_mode;"), QStringList{"delete"});
    EXPECT_EQ(SqliteCli(path, "PRAGMA integrity_check;"), QStringList{"ok"});
    EXPECT_EQ(SqliteCli(path, "SELECT value FROM option WHERE name='version';"), QStringList{"0.1"});
    EXPECT_EQ(FolderEntries(), QStringList{"stowkeeper.db"});
}

} // namespace

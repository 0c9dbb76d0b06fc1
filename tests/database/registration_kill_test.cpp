// A back end killed while it registers a component: the database is the one
// before the registration, at every point the process can die, both for the
// installer's read-only session (its first opening rolls back a journal the
// killed writer left) and for the next writer.
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "tests/database/database_test_support.h"

#include <QFileInfo>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Database;
using namespace ZolvaInstaller::StowkeeperCommon::DB;
using namespace ZolvaInstaller::Testing;

namespace {

class RegistrationKillTest : public MainLogTest {
protected:
    TempTree files;
};

TEST_F(RegistrationKillTest, KilledRegistrationLeavesEveryTableAsBefore)
{
    const QString path = files.Join("stowkeeper.db");
    {
        // Installed before: the product and its component in the old
        // directory, from the component's first package.
        CacheDatabase database(path, OpenMode::ReadWrite);
        database.SetOnConflictAction(ConflictAction::Ignore);
        const Product product = MakeProduct("zolva.suite", "1.0");
        database.PutProduct(product, MakeDir("dir.old", "/opt/old"), MakePackage("zolva.suite.pkg", "1.0"));
        database.PutComponent(MakeComponent("zolva.tool", "1.0"), product, MakeDir("dir.tool", "/opt/tool"),
                              MakePackage("zolva.tool.pkg", "1.0"));
    }
    const QString countsBefore = RowCounts(path);
    ASSERT_EQ(countsBefore, "2|2|2|2");
    const QStringList dumpBefore = SqliteCli(path, ".dump");

    // The repair moves the component to a new directory from a new package.
    const QStringList registration{"put-component", path,       "zolva.tool",     "1.0", "zolva.suite", "1.0",
                                   "dir.new",       "/opt/new", "zolva.tool.pkg", "1.1"};
    int kills = 0;
    int journalsLeft = 0;
    for (int killAt = 1; killAt <= 500; ++killAt) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", FAULT_SHIM_LIBRARY);
        environment.insert("ZOLVA_FAULT_KILL_AT", QString::number(killAt));
        environment.insert("ZOLVA_FAULT_PATH", path);
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        ProbeProcess probe(registration, environment);
        ASSERT_TRUE(probe.process.waitForFinished(60000));
        if (probe.process.exitStatus() == QProcess::NormalExit) {
            ASSERT_EQ(probe.process.exitCode(), 0) << "at change " << killAt;
            break;
        }
        ++kills;
        if (QFileInfo::exists(path + "-journal")) {
            ++journalsLeft;
            // The read-only session sees the rows from before the
            // registration.
            CacheDatabase reader(path, OpenMode::Read);
            try {
                EXPECT_EQ(QString("%1|%2|%3|%4")
                              .arg(reader.GetRecordsCount("component"))
                              .arg(reader.GetRecordsCount("component_owner"))
                              .arg(reader.GetRecordsCount("install_dir"))
                              .arg(reader.GetRecordsCount("package")),
                          countsBefore)
                    << "killed at change " << killAt;
            } catch (const Core::CoreException& e) {
                ADD_FAILURE() << "killed at change " << killAt << ": " << e.GetReason().toStdString();
            }
        }
        // The shell rolls back what the killed process left in its journal.
        EXPECT_EQ(SqliteCli(path, "PRAGMA integrity_check;"), QStringList{"ok"}) << "killed at change " << killAt;
        EXPECT_EQ(RowCounts(path), countsBefore) << "killed at change " << killAt;
        EXPECT_EQ(SqliteCli(path, ".dump"), dumpBefore) << "killed at change " << killAt;
    }
    // Killed at every change the registration makes, then left to finish.
    EXPECT_GE(kills, 3);
    EXPECT_GE(journalsLeft, 1) << "no kill left a transaction cut short";
    EXPECT_EQ(RowCounts(path), "2|2|2|2");
    EXPECT_EQ(SqliteCli(path, "SELECT d.id, k.version FROM component_owner o JOIN install_dir d ON d.record_id = "
                              "o.install_dir JOIN package k ON k.record_id = o.package WHERE o.product IS NOT NULL;"),
              QStringList{"dir.new|1.1"});
}

} // namespace

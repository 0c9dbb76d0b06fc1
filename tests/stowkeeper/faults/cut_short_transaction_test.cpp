// A writer of the cache database killed inside its transaction leaves the
// database changed part-way and its journal beside it. The installer opens
// the database read-only for its view of what is installed; its next run
// must still work, and see the rows from before the transaction.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace cut_short_transaction_test {

using namespace OfflineProduct;

QStringList AllRows(const QString& database)
{
    QStringList rows;
    for (const char* table : {"component", "component_owner", "install_dir", "package", "option"}) {
        rows << QString(table) + ": " + SqliteRows(database, QString("SELECT * FROM ") + table + " ORDER BY 1").join("; ");
    }
    return rows;
}

// Runs the SQL in the sqlite3 shell on the file, killed before its N-th
// change of the file or its journal; whether the kill came.
bool KilledAt(const QString& database, const QString& sql, int at)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", ZOLVA_FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_KILL_AT", QString::number(at));
    environment.insert("ZOLVA_FAULT_PATH", database);
    shell.setProcessEnvironment(environment);
    shell.start("sqlite3", {database, sql});
    EXPECT_TRUE(shell.waitForFinished(60000));
    return shell.exitStatus() == QProcess::CrashExit;
}

// A copy of `database` in `folder` in which a removal of every registration
// was cut short after it had written to the database itself: the file is
// changed and its journal is left. Empty when no kill point left that.
QString CutShortCopy(const QString& database, const QString& folder)
{
    const QString copy = QDir(folder).filePath("cut-short.db");
    const QByteArray original = ReadFile(database);
    const QString sql = "DELETE FROM component_owner; DELETE FROM package; DELETE FROM install_dir;";
    for (int at = 1; at < 200; ++at) {
        QFile::remove(copy);
        QFile::remove(copy + "-journal");
        WriteFileAt(copy, original);
        if (!KilledAt(copy, sql, at)) {
            return QString();
        }
        if (QFileInfo(copy + "-journal").size() > 0 && ReadFile(copy) != original) {
            return copy;
        }
    }
    return QString();
}

class CutShortTransactionTest : public ::testing::Test {
protected:
    CutShortTransactionTest() { ServePackageFolder(server, package); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_F(CutShortTransactionTest, TheNextRepairEndsWellWithTheRowsFromBefore)
{
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", OfflineProduct::productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const QString database = RunDatabaseFile(package);
    const QStringList before = AllRows(database);
    ASSERT_FALSE(SqliteRows(database, "SELECT * FROM component_owner").isEmpty());

    const QString cutShort = CutShortCopy(database, package.Root());
    ASSERT_FALSE(cutShort.isEmpty()) << "no kill left a changed database with its journal";
    ASSERT_TRUE(QFile::remove(database));
    ASSERT_TRUE(QFile::copy(cutShort, database));
    ASSERT_TRUE(QFile::copy(cutShort + "-journal", database + "-journal"));

    QFile::remove(QDir(installDir).filePath(InstalledNames({coreId}).first()));
    const SilentRunResult repair = runs.Run(runs.ActionArguments("repair", OfflineProduct::productId, productVersion));
    EXPECT_EQ(repair.exitCode, 0) << (repair.standardOutput + repair.standardError).toStdString();
    EXPECT_EQ(repair.closingLine, InstallerClosingLine(0)) << repair.mainLog.toStdString();
    EXPECT_EQ(AllRows(database), before);
    EXPECT_EQ(ReadFile(QDir(installDir).filePath(InstalledNames({coreId}).first())),
              InstalledFiles(coreId).value(InstalledNames({coreId}).first()));
}

} // namespace cut_short_transaction_test
} // namespace ZolvaInstaller::Testing

#pragma once

#include "database/db/cache_database.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// What the sqlite3 command-line shell prints for the SQL on the file, one
// line per row with columns separated by '|'. A failing shell fails the test.
inline QStringList SqliteCli(const QString& file, const QString& sql)
{
    QProcess shell;
    shell.start("sqlite3", {"-batch", file, sql});
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        ADD_FAILURE() << "sqlite3 failed on " << sql.toStdString() << ": "
                      << shell.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Row counts of the four tables a registration writes, as the sqlite3 shell
// reads them: component|component_owner|install_dir|package.
inline QString RowCounts(const QString& file)
{
    return SqliteCli(file, "SELECT (SELECT count(*) FROM component), (SELECT count(*) FROM component_owner), "
                           "(SELECT count(*) FROM install_dir), (SELECT count(*) FROM package);")
        .value(0);
}

// A program of tests/database/helpers started with arguments; the caller
// waits for it.
struct ProbeProcess {
    explicit ProbeProcess(const QStringList& arguments,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        process.start(DATABASE_PROBE_PROGRAM, arguments);
    }
    ~ProbeProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The next line the program prints (trimmed), waiting up to 30 s.
    QString ReadLine()
    {
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    // The exit code, or -1 when it did not end normally within 60 s.
    int Finish()
    {
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    QProcess process;
};

// A cache database file as the back end opens it (read-write, conflict action
// Ignore) in a temporary folder, with the main log captured.
class BackEndCacheDatabaseTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        path = files.Join("stowkeeper.db");
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(path, Core::Database::OpenMode::ReadWrite);
        database->SetOnConflictAction(Core::Database::ConflictAction::Ignore);
    }
    void TearDown() override
    {
        database.reset();
        MainLogTest::TearDown();
    }

    TempTree files;
    QString path;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
};

} // namespace ZolvaInstaller::Testing

#pragma once

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QProcess>
#include <QString>
#include <QStringList>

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

// A program of tests/database/helpers started with arguments; the caller
// waits for it.
struct ProbeProcess {
    explicit ProbeProcess(const QStringList& arguments) { process.start(DATABASE_PROBE_PROGRAM, arguments); }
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

} // namespace ZolvaInstaller::Testing

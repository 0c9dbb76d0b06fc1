/*
 * Runs the openssl command as a child process; the second function builds on the first and turns a
 * failed run into a test failure.
 */
#include "tests/signature/openssl_tool.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

ToolResult RunOpenssl(const QStringList& arguments)
{
    QProcess process;
    process.start("openssl", arguments);
    ToolResult result;
    // A failed start, a crash or a run of more than 120 seconds leaves the exit code at -1, so
    // callers see a failure.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

QByteArray RunOpensslOrFail(const QStringList& arguments)
{
    const ToolResult result = RunOpenssl(arguments);
    EXPECT_EQ(result.exitCode, 0) << "openssl " << arguments.join(' ').toStdString() << "\n"
                                  << result.errors.toStdString();
    return result.output;
}

}  // namespace ZolvaInstaller::Testing

#pragma once

#include <QByteArray>
#include <QStringList>

namespace ZolvaInstaller::Testing {

struct ToolResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs the openssl command-line tool with the arguments and waits for it.
ToolResult RunOpenssl(const QStringList& arguments);

// Runs openssl and fails the current test with its error output when it does not succeed.
QByteArray RunOpensslOrFail(const QStringList& arguments);

}  // namespace ZolvaInstaller::Testing

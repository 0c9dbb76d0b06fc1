#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::DataModel {
class CheckSum;
}

namespace ZolvaInstaller::InstallClient {

// Whether the arguments name a log folder already, as "--log-dir VALUE" or
// "--log-dir=VALUE" (the option name in any letter case).
bool HasLogDirArgument(const QStringList& arguments);

// The arguments of the elevated copy: `arguments` without the program, then
// "--log-dir" and `logFolder` unless they name a log folder already or the
// folder is empty. Every argument is passed on unchanged.
QStringList ElevatedChildArguments(const QStringList& arguments, const QString& logFolder);

// Runs the installer again with administrator rights and the same arguments
// (plus the log folder, and "--admin" from the elevation) and returns the
// copy's exit code. The executable is verified against `checksums` first;
// Core::ChecksumException when it fails or nothing is listed, and nothing
// is started. The main
// log is closed while the copy runs and continued afterwards.
int RunRestartUACMode(const QString& applicationPath, const QStringList& arguments,
                      const QList<DataModel::CheckSum>& checksums);

} // namespace ZolvaInstaller::InstallClient

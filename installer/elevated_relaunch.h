#pragma once

#include "core/commandline/handed_over_options.h"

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
// copy's exit code. The proxy option and the option files never go on the
// copy's argument list: they are handed over in a private file
// (HandedOverOptions), the option files as this run read them
// (`optionFiles`), after the arguments this run was handed itself
// (`handedArguments`: a product update's proxy), and the file is removed
// once the copy ended. The
// executable is verified against `checksums` first;
// Core::ChecksumException when it fails or nothing is listed, and nothing
// is started; Core::CoreException when the handover cannot be written. The
// main log is closed while the copy runs and continued afterwards.
int RunRestartUACMode(const QString& applicationPath, const QStringList& arguments,
                      const QList<DataModel::CheckSum>& checksums,
                      const QList<Core::CommandLine::OptionFileRead>& optionFiles = {},
                      const QStringList& handedArguments = {});

} // namespace ZolvaInstaller::InstallClient

#pragma once

#include "stowkeeper/ide/eclipse_instance.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace ZolvaInstaller::IntegrationTools {

// An external command: the executable and its arguments, each passed to the
// operating system on its own (no shell, no quoting).
using LaunchCommand = QPair<QString, QList<QString>>;

// Runs the commands in order, each in the folder that holds its executable,
// with up to `attempts` attempts. Before every attempt of a command whose
// executable is a key of `processesToEnd`, the processes listed for it are
// ended by name. An attempt succeeds when the process ran, ended normally
// within `timeoutMs` (a process still running then is killed) and its exit
// code is one of `acceptedExitCodes`. A failed command is reported on
// standard error and the remaining commands still run.
//
// Returns 0 when every command succeeded (also for an empty list), else 1.
int LaunchCommands(const QList<LaunchCommand>& commands, const QMap<QString, QList<QString>>& processesToEnd,
                   int attempts, const QList<int>& acceptedExitCodes,
                   int timeoutMs = Core::Utils::eclipseDirectorTimeoutMs);

} // namespace ZolvaInstaller::IntegrationTools

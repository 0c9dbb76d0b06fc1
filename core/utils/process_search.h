#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

struct ProcessInfo {
    QString path;
    int pid = 0;
};

// The running processes whose executable path contains one of the names
// (case-sensitive, anywhere in the path); a process matching several names
// is listed once per name.
QList<ProcessInfo> SearchProcessesByFileName(const QList<QString>& names);
QList<QString> GetProcessList(const QString& name);

// Asks a process to end (SIGTERM); true when the signal was delivered.
// Ids of 0 or below and the calling process itself are refused.
bool KillProcess(int pid);
// Asks every process matching the name to end; returns how many were
// signalled. An empty name (which would match every process) is refused.
int KillProcessByName(const QString& name);

bool IsOtherInstallActive();

}  // namespace ZolvaInstaller::Core::Utils

/*
 * Matches running processes by a piece of their executable path and asks them to end with SIGTERM.
 * KillProcessByName takes one listing and passes the ids to KillProcess, which sends the signals.
 * The listing is a snapshot, so a process may be gone before its signal is sent, and no call waits
 * for a process to end.
 */
#include "core/utils/process_search.h"

#include "core/log/log.h"
#include "core/platform/process_list.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

QList<ProcessInfo> SearchProcessesByFileName(const QList<QString>& names)
{
    QList<ProcessInfo> found;
    for (const Platform::RunningProcess& process : Platform::ListRunningProcesses()) {
        for (const QString& name : names) {
            if (process.path.contains(name, Qt::CaseSensitive)) {
                found.append(ProcessInfo{process.path, process.pid});
            }
        }
    }
    return found;
}

QList<QString> GetProcessList(const QString& name)
{
    QList<QString> paths;
    for (const ProcessInfo& process : SearchProcessesByFileName({name})) {
        paths.append(process.path);
    }
    return paths;
}

bool KillProcess(int pid)
{
    // kill() with 0 or a negative id signals whole process groups, and a
    // program must not end itself by its own name.
    if (pid <= 0 || pid == getpid()) {
        // kill() was not called here, so errno says nothing about this refusal; EINVAL is logged
        // in its place.
        Log::LogWarning(QString("Process with pid:%1 is not killed, last error:%2").arg(pid).arg(EINVAL));
        return false;
    }
    if (kill(pid, SIGTERM) != 0) {
        Log::LogWarning(QString("Process with pid:%1 is not killed, last error:%2").arg(pid).arg(errno));
        return false;
    }
    return true;
}

int KillProcessByName(const QString& name)
{
    if (name.isEmpty()) {
        Log::LogWarning("KillProcessByName: an empty process name matches every process, nothing is killed");
        return 0;
    }
    int killed = 0;
    // With a single name a listed process matches at most once, so it is neither signalled nor
    // counted twice.
    for (const ProcessInfo& process : SearchProcessesByFileName({name})) {
        // KillProcess would refuse this id too, but the skip keeps the expected case out of the
        // warnings.
        if (process.pid == getpid()) {
            continue;
        }
        if (KillProcess(process.pid)) {
            Log::LogInfo(QString("Process '%1' is killed").arg(process.path));
            ++killed;
        } else {
            Log::LogWarning(QString("Process '%1' is not killed").arg(process.path));
        }
    }
    return killed;
}

bool IsOtherInstallActive()
{
    return false;
}

}  // namespace ZolvaInstaller::Core::Utils

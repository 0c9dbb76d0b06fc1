#include "core/utils/program_wait.h"

#include "core/log/log.h"

#include <QProcess>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <sys/types.h>
#include <sys/wait.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// How long one wait lasts before the program is looked at for a stop.
constexpr qint64 sliceMs = 500;

QString SignalName(int number)
{
    const char* abbreviation = ::sigabbrev_np(number);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QString::number(number);
}

}  // namespace

bool WaitForEndContinuingStops(QProcess& process, const QDeadlineTimer& deadline, const QString& name)
{
    const QString program = name.isEmpty() ? process.program() : name;
    // A program that runs from an open file ("/proc/<pid>/fd/<n>") is named
    // as the user knows it, and by what the process list shows.
    const QString runsAs = name.isEmpty() || name == process.program()
                               ? QString()
                               : QString(" It runs from the checked file '%1'.").arg(process.program());
    int reportedStop = 0;
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        const int slice = remaining < 0 ? int(sliceMs) : int(std::min<qint64>(remaining, sliceMs));
        if (process.waitForFinished(slice)) {
            return true;
        }
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            return false;
        }
        const auto pid = pid_t(process.processId());
        siginfo_t info{};
        // Looked at without taking the report: the process object collects
        // the program.
        if (::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid ||
            info.si_code != CLD_STOPPED) {
            reportedStop = 0;
            continue;
        }
        const int stop = info.si_status;
        if (stop == SIGTSTP || stop == SIGTTIN || stop == SIGTTOU) {
            Log::LogWarning(QString("The program '%1' (process %2) was stopped by %3 and is continued: it runs "
                                    "without a terminal, so nothing else would continue it.%4")
                                .arg(program, QString::number(pid), SignalName(stop), runsAs));
            ::kill(-pid, SIGCONT);
            reportedStop = 0;
        } else if (reportedStop != stop) {
            reportedStop = stop;
            Log::LogWarning(QString("The program '%1' (process %2) is stopped by %3; the run waits until it is "
                                    "continued or its time limit is reached.%4")
                                .arg(program, QString::number(pid), SignalName(stop), runsAs));
        }
    }
}

}  // namespace ZolvaInstaller::Core::Utils

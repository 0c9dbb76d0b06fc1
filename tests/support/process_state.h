#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

namespace ZolvaInstaller::Testing {

// Whether the process is stopped (state "T" in /proc).
inline bool IsStopped(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) == "T";
}

// Waits until the started process is stopped or has ended; tells whether it
// is stopped.
inline bool WaitUntilStopped(QProcess& process)
{
    const qint64 pid = process.processId();
    while (!IsStopped(pid) && process.state() == QProcess::Running) {
        process.waitForFinished(100);
    }
    return IsStopped(pid);
}

} // namespace ZolvaInstaller::Testing

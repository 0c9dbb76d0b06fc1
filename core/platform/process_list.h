#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Platform {

struct RunningProcess {
    int pid = 0;
    // The executable's full path; for a process whose executable cannot be
    // read (another user's) its absolute argv[0], else empty.
    QString path;
    // The parent's process id; 0 when unknown.
    int parent = 0;
};

// Every process of the system, with no limit on their number.
QList<RunningProcess> ListRunningProcesses();

}  // namespace ZolvaInstaller::Core::Platform

#pragma once

#include <QByteArray>
#include <QList>

namespace ZolvaInstaller::Core::Platform {

// One process as /proc/<pid>/stat shows it.
struct ProcessStatus {
    int pid = 0;
    int parent = 0;
    int group = 0;
    int session = 0;
    bool zombie = false; // ended, waiting for its parent to collect it
};

// The status of one process; pid 0 when it is gone or cannot be read.
ProcessStatus ReadProcessStatus(int pid);

// The ids of every process of the system, as /proc lists them.
QList<int> ListProcessIds();

// Every process of the system that could be read.
QList<ProcessStatus> ListProcessStatuses();

// Whether the environment the process started with holds `entry`
// ("NAME=value") exactly; false when it cannot be read.
bool EnvironmentHolds(int pid, const QByteArray& entry);

}  // namespace ZolvaInstaller::Core::Platform

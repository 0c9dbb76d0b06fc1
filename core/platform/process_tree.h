#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace ZolvaInstaller::Core::Platform {

// One process as /proc/<pid>/stat shows it.
struct ProcessStatus {
    int pid = 0;
    int parent = 0;
    int group = 0;
    int session = 0;
    bool zombie = false; // ended, waiting for its parent to collect it
    bool stopped = false; // stopped by a signal (not a tracer's stop)
};

// The status of one process; pid 0 when it is gone or cannot be read.
ProcessStatus ReadProcessStatus(int pid);

// The ids of every process of the system, as /proc lists them.
QList<int> ListProcessIds();

// Every process of the system that could be read.
QList<ProcessStatus> ListProcessStatuses();

// The children of the process (those of each of its threads); empty when
// it is gone or they cannot be read.
QList<int> ChildrenOf(int pid);

// The command line the process runs, its arguments as they are; one that
// names a file a process holds open (/proc/N/fd/M: a program run from the
// file that was checked) is given as that file's path when it can be read.
// Empty when the process is gone or cannot be read.
QStringList CommandLineOf(int pid);

// Whether the environment the process started with holds `entry`
// ("NAME=value") exactly; false when it cannot be read.
bool EnvironmentHolds(int pid, const QByteArray& entry);

// The value of the first entry `name` ("name=value") of the environment the
// process started with; empty when there is none (or one longer than 64 KiB)
// or it cannot be read.
QByteArray EnvironmentValue(int pid, const QByteArray& name);

}  // namespace ZolvaInstaller::Core::Platform

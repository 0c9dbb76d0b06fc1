#pragma once

#include "core/platform/child_subreaper.h"
#include "core/platform/process_tree.h"

#include <QByteArray>
#include <QIODevice>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

class QProcess;

namespace ZolvaInstaller::Core::Utils {

// Finds and ends what one started program leaves behind. The program leads a
// process group of its own (or a session: then what is in its session is
// the run's too), its environment carries a mark of this run that its
// descendants inherit, and what is found is followed to its children, so
// that one that leaves the group (setsid()) or clears its environment is
// still found. While the object lives this process is a child subreaper, so
// such a descendant whose parent ends stays below it: each process this
// process adopted is of the run too (an orphan a program left after a double
// fork, setsid() and a cleared environment, or what a killed child that was
// itself the reaper of its orphans leaves), unless it is the program of a
// sweep of this process that still lives.
//
// Use: give the process object Environment() and EnterOwnGroup (as its child
// process modifier), start it through Start, and call EndRemaining when the
// program ended, failed or ran out of time. A process whose children are
// not all started through sweeps must run no sweep while such a child
// ends: the sweep would take it for an adopted one.
class ProcessSweep {
public:
    explicit ProcessSweep(QString program);
    ~ProcessSweep();
    ProcessSweep(const ProcessSweep&) = delete;
    ProcessSweep& operator=(const ProcessSweep&) = delete;

    // This process's environment (or `base`) with the mark of the run.
    QProcessEnvironment Environment() const;
    QProcessEnvironment Environment(QProcessEnvironment base) const;
    // Runs in the child before the program: puts it in a group of its own.
    static void EnterOwnGroup();

    // Starts the program, and records it as the program of this sweep
    // before any sweep of this process looks again, so that none takes it
    // for an adopted process.
    void Start(QProcess& process, QIODevice::OpenMode mode);

    // Kills every process of the run that is still there (the program itself
    // included; its own process object collects it) and collects those that
    // became this process's children. Logs and returns how many there were
    // besides the program.
    int EndRemaining();

    // The program's process id once it was started, else 0.
    int Leader() const { return leader; }

    // The text a step adds to its output when `ended` processes were ended.
    static QString Note(int ended);

private:
    bool IsOfTheRun(const Platform::ProcessStatus& process) const;

    Platform::ChildSubreaper reaper;
    QString program;
    QByteArray mark;
    int leader = 0;
    QSet<int> known;
};

}  // namespace ZolvaInstaller::Core::Utils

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
// such a descendant whose parent ends stays below it.
//
// Use: give the process object Environment() and EnterOwnGroup (as its child
// process modifier), start it through Start, and call EndRemaining when the
// program ended, failed or ran out of time.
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
    // Runs in the child before the program: puts it in a session of its
    // own, without a controlling terminal (it leads its group too). A
    // program of it that opens /dev/tty fails instead of being stopped by
    // the terminal or writing over this process's console.
    static void EnterOwnSession();

    // Starts the program, and records it as the program of this sweep
    // before any sweep of this process looks again, so that none takes it
    // for an adopted process. Until the object goes, a second termination
    // signal kills the program and its descendants before this process
    // ends (Platform::TerminationSignals).
    void Start(QProcess& process, QIODevice::OpenMode mode);

    // For a process whose children, while a sweep looks, are the programs
    // of its sweeps and nothing else (the installer, the back end): each
    // child that is no sweep's program is one it adopted, an orphan a
    // program left (a double fork, setsid(), its environment cleared) or one
    // a killed program that was itself the reaper of its orphans (a back
    // end) left, and is of the run in progress. Called once, before the
    // first program starts.
    static void AdoptedProcessesAreOfTheRun();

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

#pragma once

#include "core/platform/child_subreaper.h"
#include "core/platform/process_tree.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Finds and ends what one started program leaves behind. The program leads a
// process group of its own, its environment carries a mark of this run that
// its descendants inherit, and what is found is followed to its children, so
// that one that leaves the group (setsid()) or clears its environment is
// still found; while the object lives this process is a child subreaper, so
// such a descendant whose parent ends stays below it.
//
// Use: give the process object Environment() and EnterOwnGroup (as its child
// process modifier), call Started with the program's id once it runs, and
// EndRemaining when the program ended, failed or ran out of time.
class ProcessSweep {
public:
    explicit ProcessSweep(QString program);

    // This process's environment with the mark of the run.
    QProcessEnvironment Environment() const;
    // Runs in the child before the program: puts it in a group of its own.
    static void EnterOwnGroup();

    void Started(qint64 leader);

    // For a process whose only children are the programs its sweeps watch,
    // one at a time (the back end): each process it adopted, an orphan a
    // program left (a double fork, setsid(), its environment cleared), is of
    // the run in progress. Called once, before the first program starts.
    static void AdoptedProcessesAreOfTheRun();

    // Kills every process of the run that is still there (the program itself
    // included; its own process object collects it) and collects those that
    // became this process's children. Logs and returns how many there were
    // besides the program.
    int EndRemaining();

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

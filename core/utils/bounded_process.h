#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace ZolvaInstaller::Core::Utils {

// The limits of one BoundedRun.
struct ProcessBounds {
    // How long the program may run.
    std::chrono::milliseconds timeLimit{30000};
    // The most standard output that is collected; a program that writes more
    // is stopped.
    qint64 maxOutput = 16 * 1024 * 1024;
    // How much of the standard error is kept (for a log line); the rest is
    // read and counted, not kept.
    qint64 keptErrors = 4 * 1024;
    // The standard error joins the standard output (and counts against its
    // limit) instead of being kept apart.
    bool mergeErrors = false;
    // The name the log and EndBoundedRuns give the program; its path when
    // empty (a program run from an open file has a path that tells nothing).
    QString name;
};

struct BoundedRunResult {
    enum class End {
        Exited,         // ended on its own: see exitCode and crashed
        FailedToStart,  // see errorString
        TimedOut,       // stopped at the time limit
        OutputTooLarge, // stopped when its output passed the limit
        Ended,          // ended by EndBoundedRuns (or never started after it)
    };
    End end = End::FailedToStart;
    int exitCode = -1;
    bool crashed = false; // ended by a signal
    QByteArray output;    // the standard output (empty when stopped)
    QByteArray errors;    // the first ProcessBounds::keptErrors bytes of the standard error
    qint64 errorBytes = 0; // how much the program wrote to its standard error
    QString errorString;
    int leftRunning = 0;  // processes the program started and left running, ended with it
};

// Runs a program (no shell) with nothing on its standard input and waits for
// its end within the bounds, on the calling thread and without an event
// loop. It works in an empty folder of its own, removed after it (with what
// the program left there), never in this process's working folder. The program runs in a session of its own, without a terminal (one
// it opens, /dev/tty, cannot be opened); when it ends or is
// stopped, every process it started that is still there is ended, those that
// left the group (setsid()) too, so none is left behind. A program that
// stops itself with a terminal's stop signal is continued (it has no
// terminal); a stop by SIGSTOP is logged and waited out within the time
// limit.
BoundedRunResult BoundedRun(const QString& program, const QList<QString>& arguments, const ProcessBounds& bounds);

// Called with the program's name (ProcessBounds::name, else its path) at
// each BoundedRun right before the program starts; for tests that change the
// program's file at that moment. Not for production use.
void SetBoundedRunStartHook(std::function<void(const QString& name)> hook);

// A program that EndBoundedRuns ended.
struct EndedProgram {
    QString program;
    qint64 pid = 0;
};

// Ends every BoundedRun of this process that is in progress, from any
// thread: nothing waits any longer for its answer (a cancelled run). Each
// program is killed, and its run then ends what the program left, as at its
// time limit, and reports End::Ended. Every BoundedRun that starts later
// ends so at once, without its program, until AllowBoundedRuns. Returns the
// programs that were killed.
QList<EndedProgram> EndBoundedRuns();
void AllowBoundedRuns();

// `text` cut to `maxBytes` bytes of UTF-8 with a note of the full size, for
// log lines of program output.
QString ClippedForLog(const QByteArray& text, qint64 maxBytes, qint64 totalBytes = -1);

}  // namespace ZolvaInstaller::Core::Utils

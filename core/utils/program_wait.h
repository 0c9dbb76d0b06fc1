#pragma once

#include <QDeadlineTimer>
#include <QString>

class QProcess;

namespace ZolvaInstaller::Core::Utils {

// Waits for the end of a started program as QProcess::waitForFinished
// does, until `deadline`, looking at the program twice a second meanwhile.
// A program stopped by a terminal's stop signal (SIGTSTP, SIGTTIN,
// SIGTTOU; it may send one itself) is continued: it runs without a
// terminal, so nothing else would continue it, and the run would wait for
// its whole time limit. A stop by SIGSTOP is someone's choice and is waited
// out; the log says so, once per stop, naming the program by `name` (its
// path when empty), and by its path as well when that differs (a program
// run from an open file). True when the program ended.
bool WaitForEndContinuingStops(QProcess& process, const QDeadlineTimer& deadline, const QString& name = QString());

// The environment variable by which a program that runs from a private copy
// of its file (a deleted or memory file, as the process list shows it)
// carries the name of that file, for the stop lines of whoever watches it
// from outside (the installer watches the back end's programs).
inline constexpr char programFileVariable[] = "ZOLVA_PROGRAM_FILE";

}  // namespace ZolvaInstaller::Core::Utils

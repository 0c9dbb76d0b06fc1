#pragma once

#include "core/core_exception.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <string>

class QProcess;

namespace ZolvaInstaller::Core::Utils {

// A QProcess for `program` (made absolute) with merged output channels,
// not started and owned by the caller; null when the program does not exist
// or is not executable.
QProcess* CreateQProcess(const QString& program, const QList<QString>& arguments, const QString& workingDirectory);

// Runs a program to its end within `timeoutMs` (-1: no limit), gathering its
// merged output. Returns false when it started and finished normally (the
// exit code is then the program's); true otherwise, with the reason appended
// to the output. A program that did not end normally (it could not start,
// crashed, or ran out of time and was killed) never reports code 0; one that
// does not exist or cannot be run reports -1 and the reason as its output.
// The program leads a process group of its own; whatever it started and left
// running is ended when it ends, fails or runs out of time (and a failure's
// output says how many). The output kept is its first and last 512 KiB, with
// the count of the bytes left out between them. The program's standard input
// is empty (a read of it ends at once); a program ended by a signal says which
// in its output, and `endingSignal` (when given) gets its number, else 0.
// `name` is the name the user knows the program by (a package's file), for
// one that runs from an open file ("/proc/<pid>/fd/<n>"): the log and the
// output say both.
bool LaunchProcess(const QString& program, const QList<QString>& arguments, const QString& workingDirectory,
                   QString& output, int& exitCode, int timeoutMs, int* endingSignal = nullptr,
                   const QString& name = QString());

// Runs a program plainly or with administrator rights, its standard streams
// being this process's own, and returns its exit code. An elevated run gets
// "--admin" as its last argument; a dismissed or refused request is a
// non-zero code. `output` is not used. A plain run without `wait` starts the
// program detached, so it keeps running after the call, and returns 0 once
// it has started (-1 when it could not start).
int LaunchProcess(const QString& program, const QList<QString>& arguments, QString& output, bool wait, bool elevated);
int LaunchProcess(const QString& program, const QList<QString>& arguments, bool wait, bool elevated);
// The elevated run of LaunchProcess, in `workingDirectory`.
int LaunchElevated(const QString& program, const QList<QString>& arguments, const QString& workingDirectory);

class IShellUtils {
public:
    virtual int ShellCommand(const std::string& command) = 0;
    virtual int ShellCommandStatusOutput(const std::string& command, std::string& output) = 0;
    virtual ~IShellUtils() = default;
};

// Runs shell command lines (for fixed system queries; callers never splice
// outside input into them).
class ShellUtils : public IShellUtils {
public:
    // The raw status of system(3) (an exit code of 1 gives 256).
    int ShellCommand(const std::string& command) override;
    // Appends the command's merged output (without its last line feed) and
    // returns its exit status; 1 when no pipe could be opened or the status
    // could not be read.
    int ShellCommandStatusOutput(const std::string& command, std::string& output) override;
};

}  // namespace ZolvaInstaller::Core::Utils

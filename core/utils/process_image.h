#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class QProcess;

namespace ZolvaInstaller::Core::Utils {

// What a child of `process` hands to exec, made before the fork from the
// process's program (the first argument), arguments and environment (this
// process's own when the process inherits it): the child must not allocate.
class ProcessImage {
public:
    explicit ProcessImage(const QProcess& process);
    ProcessImage(const ProcessImage&) = delete;
    ProcessImage& operator=(const ProcessImage&) = delete;

    const char* Program() const { return texts.front().constData(); }
    char* const* Arguments() const { return arguments.data(); }
    // Read in the child: this process's environment as it is at the fork.
    char* const* Environment() const;

private:
    std::vector<QByteArray> texts;
    std::vector<char*> arguments;
    std::vector<char*> environment;
    bool inherited = true;
};

// Makes `process` run its program (set with its arguments and environment
// before this call) in its child itself, after `prepare` (when given; async-
// signal-safe calls only), trying again while the file is busy
// (Platform::ExecWhenNotBusy). A program that cannot run for another reason
// is left to the process object, which reports that as usual. Replaces any
// child process modifier set before.
void RunWhenNotBusy(QProcess& process, void (*prepare)() = nullptr);

} // namespace ZolvaInstaller::Core::Utils

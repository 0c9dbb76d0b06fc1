#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ZolvaInstaller::Core::Platform {

// For the back end: a signal that asks it to end (SIGINT, SIGTERM, SIGHUP)
// still ends it at once by that signal's default action, but first one
// line on its standard error names the process that sent the signal and
// that process's user, when the signal tells them (sent with kill,
// sigqueue or tgkill by a process this one can see). Whoever reads the
// output (the installer) can then say who ended the run. A signal ignored
// when this is called (under nohup) stays ignored. Call once, at start-up.
void NoteSendersOfEndingSignals();

// Who sent the signal that ended a process, as the line above tells it.
struct SignalSender {
    qint64 pid = 0;  // 0: the output names no sender
    qint64 uid = -1;
};

// The sender named by the last such line of `output` for the process
// `receiver` and the signal `signalNumber`.
SignalSender SenderNamedIn(const QByteArray& output, qint64 receiver, int signalNumber);

} // namespace ZolvaInstaller::Core::Platform

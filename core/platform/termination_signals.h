#pragma once

#include <QByteArray>
#include <QObject>

class QProcess;
class QSocketNotifier;

namespace ZolvaInstaller::Core::Platform {

// Turns the signals that ask a process to end (SIGINT from Ctrl-C, SIGTERM,
// SIGHUP when the terminal goes) into Received, emitted in the thread of the
// object by its event loop, so that a run can end the way it chooses: wait
// for what is running, undo, report. The first signal is kept for Received;
// a second one, while the first is being handled, ends the process at once
// with that signal's default action, after it has killed (SIGKILL) the
// process groups registered with EndGroupOnSecondSignal and waited (10 s at
// most; a third signal cuts that short) until the killed processes ended. A signal that was
// ignored when the object was made (under nohup, or a script's "cmd &"
// for SIGINT) stays ignored and is never reported.
//
// One object at a time has the signals: its construction installs the
// handlers and its destruction puts the earlier dispositions back; an object
// made while another has them reports nothing. Needs an application object
// (an event dispatcher) in its thread.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The first signal received since construction; 0 for none yet. Also
    // true before Received is delivered (a run without an event loop asks).
    static int FirstReceived();

    // The process group led by `leader` is killed by a second signal before
    // this process ends: a child in a group of its own would otherwise go
    // on alone. Every descendant of `leader` is killed too, and when it leads
    // a session every process of that session: what the child started in
    // groups or sessions of its own, and, when the child is the reaper of
    // its orphans (the back end), what they left after a double fork. Every
    // child of this process is killed with them (an orphan this process
    // adopted, say: its parent is gone and this process ends). False
    // when no more groups can be kept (the group is then not killed). Safe from any thread; ForgetGroup once the leader was
    // waited for, before its id can be reused.
    static bool EndGroupOnSecondSignal(qint64 leader);
    static void ForgetGroup(qint64 leader);
    // The text a second signal writes to the standard error before this
    // process ends (none until one is set; the last one set holds; at most
    // 8 KiB). Set from the thread of the object only.
    static void SetSecondSignalNote(const QByteArray& text);

signals:
    void Received(int signalNumber);

private:
    void ReadPending();

    QSocketNotifier* notifier = nullptr;
    bool owner = false;
};

// Starts the process's child in a process group of its own: the signals a
// terminal sends to its whole foreground group (Ctrl-C, a closed terminal)
// then reach only this process, which decides what becomes of the child. To
// be called before the child is started.
void StartInOwnProcessGroup(QProcess& process);

} // namespace ZolvaInstaller::Core::Platform

#pragma once

#include "datamodel/payload/check_sum.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTimer;

namespace ZolvaInstaller::Core::Utils {
class ProcessSweep;
}

namespace ZolvaInstaller::InstallClient::Operations {

// What one start of the back end needs.
struct BackendLaunch {
    // The operation's class name, put at the start of the launch line and in it.
    QString tag;
    // The id the launch line names.
    QString launchId;
    // Absolute path of the back-end program and the checksums it must match.
    QString location;
    QList<DataModel::CheckSum> checksums;
    QStringList arguments;
    // The child's environment; without one it inherits this process's.
    std::optional<QProcessEnvironment> environment;
};

// The back end started at most once for one operation, and how it ended.
//
// Before the start the program must exist and be executable, it must match
// the strongest of its checksums (a program listed without any is never
// started), and, when this process runs as root, nobody but root may be
// able to replace it (see ReasonProgramIsReplaceable). The back end runs
// from the file that was opened and checked (Core::Utils::VerifiedProgram,
// which checks an unchanged file once per run); the kernel still names the
// running program by its path, so it finds its own manifest beside itself.
//
// The child works in the folder that was this process's current folder when
// the run object was made (the operation was built): a folder that has
// vanished by the start makes the start fail instead of running the back
// end in a deleted folder.
//
// The back end runs in a session of its own, without a controlling terminal
// (a program of it that opens /dev/tty fails instead of being stopped), and
// is killed when the thread that started it ends, or by a second
// termination signal (Core::Platform::TerminationSignals) before this
// process ends. A terminal's stop signals (SIGTSTP, SIGTTIN, SIGTTOU) do
// not stop it: its process group has no parent in its session. A back end
// stopped by SIGSTOP is waited for, and the stop is logged; so is a program
// of it (a package's program) that stays stopped while the back end waits
// for it (the back end continues a terminal's stops at once, so one that
// stays is stopped by SIGSTOP): each is told once per stop by
// WaitsOnStoppedProgram, and NoLongerWaitsOnStoppedProgram follows once it
// runs again or has ended. While it runs
// this process is the reaper of the orphans below it; a back end killed from
// outside leaves its programs and what they started to this process, which
// ends them (Core::Utils::ProcessSweep) before Ended is reported.
//
// Lives on a thread with an event loop: the child's end arrives as a queued
// call and is reported by one Ended, also for a child that could not be
// started after the checks had passed.
class BackendRun : public QObject {
    Q_OBJECT

public:
    enum class StartOutcome {
        Started,        // Ended follows
        AlreadyStarted, // a child was started before; nothing happens
        Refused,        // nothing was started and nothing follows
    };

    explicit BackendRun(QObject* parent = nullptr);
    ~BackendRun() override;

    StartOutcome Start(const BackendLaunch& launch);

    // Whether a child was started; stays true after it ended.
    bool HasStarted() const { return started; }
    // What the child wrote to its standard output and error so far. Kept
    // as bytes and decoded here: a read may end inside a character.
    QString GetOutput() const { return QString::fromUtf8(output); }

signals:
    // Once per started child. A child that could not be started or crashed
    // reports a crash.
    void Ended(int exitCode, QProcess::ExitStatus exitStatus);
    // The back end or one of its programs (its command line, the file it
    // runs named by its path) has been stopped for a while.
    void WaitsOnStoppedProgram(const QString& program, qint64 pid);
    // A stop told by WaitsOnStoppedProgram is over: the program was
    // continued or has ended (also when the back end has ended).
    void NoLongerWaitsOnStoppedProgram(qint64 pid);
    // The back end was ended by `signalNumber` from outside this run (a
    // service manager, kill) before it finished; told before Ended.
    void EndedBySignal(qint64 pid, int signalNumber);

private:
    void ReadOutput();
    void CheckForStop();
    // Looks at the back end's programs: one stopped at several checks in a
    // row is told once, and once more when it no longer is.
    void CheckProgramsForStop();
    // Every stop told is over (the back end has ended).
    void EndToldStops();
    // Logs that the stop told of process `pid` is over, and says so.
    void TellStopOver(qint64 pid);
    // The child's process group is no longer ended by a second signal.
    void ForgetGroup();
    // Ends what a back end that did not end by itself left running,
    // and says so with the output.
    void EndLeftovers(int exitCode, QProcess::ExitStatus exitStatus);
    void End(int exitCode, QProcess::ExitStatus exitStatus);
    // A child that never came to run the back end: logged, and ended as a
    // crash through the event loop.
    void EndUnstarted(const QString& tag, const QString& reason);
    // Tells the user why the back end did not run.
    static void ReportUnstarted(const QString& location, const QString& reason);

    QString workingFolder;
    bool started = false;
    bool ended = false;
    QByteArray output;
    QPointer<QProcess> child;
    QString tag;
    QString location;
    qint64 groupLeader = 0;
    std::unique_ptr<Core::Utils::ProcessSweep> sweep;
    QTimer* stopCheck = nullptr;
    int reportedStop = 0;
    // The back end's programs that were stopped at the last check, with the
    // number of checks in a row they were stopped at.
    QHash<int, int> stoppedPrograms;
};

// Whether a back-end run that ended so succeeded: a normal exit with code 0.
// The meaning of the other codes is the back end's own.
bool BackendRunSucceeded(int exitCode, QProcess::ExitStatus exitStatus);

} // namespace ZolvaInstaller::InstallClient::Operations

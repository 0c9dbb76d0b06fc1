#pragma once

#include "tests/support/test_package.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QProcess;

namespace ZolvaInstaller::Testing {

class PseudoTerminal;

// The last line every installer run writes into its main log.
QString InstallerClosingLine(int code);

// What a silent run left besides its exit code and output.
struct SilentRunResult : TestRunResult {
    QStringList command; // the program and its arguments
    QString logFolder;   // the run's own
    QString mainLog;     // empty when the run wrote none
    QString closingLine;
    // The run started its self-removing copy, and the copy's log with its
    // closing line (empty when it wrote none in time).
    bool selfRemovalStarted = false;
    QString selfRemovalLog;
    QString selfRemovalClosingLine;
};

// A run as a failed expectation shows it: its exit code, what it printed
// and its main log.
std::string Described(const SilentRunResult& run);

// Silent runs of the installer of a test package (with its installer view):
// every run gets "--silent", a log folder of its own below the package's
// and the package's installer environment. A run that starts the detached
// self-removing copy returns once that copy has written its closing line,
// so that nothing of the run goes on behind the caller's back.
class SilentInstallerRuns {
public:
    explicit SilentInstallerRuns(const TestPackage& package);
    ~SilentInstallerRuns();
    SilentInstallerRuns(const SilentInstallerRuns&) = delete;
    SilentInstallerRuns& operator=(const SilentInstallerRuns&) = delete;

    SilentRunResult Run(const QStringList& arguments) const;
    SilentRunResult Run(const QStringList& arguments, const QProcessEnvironment& environment) const;
    // A run in the log folder an earlier run had, as runs given the same
    // --log-dir share one.
    SilentRunResult RunIn(const QString& logFolder, const QStringList& arguments) const;
    // Waits for a run that Start began, in `logFolder`, and collects what it
    // left as Run does.
    static SilentRunResult Finish(QProcess& process, const QString& logFolder);

    // Starts a run without waiting for it; `logFolder` receives its log
    // folder. The caller owns the started process.
    std::unique_ptr<QProcess> Start(const QStringList& arguments, QString& logFolder) const;
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QProcessEnvironment& environment,
                                    QString& logFolder) const;

    // Later runs start in a process group of their own, as a program started
    // from a terminal does: a signal to that group is what the terminal
    // sends on Ctrl-C.
    void RunInOwnProcessGroup() { ownProcessGroup = true; }

    // Later runs start on this terminal (its Ctrl-C reaches them, their
    // output is read from it; not with the other start options). Not
    // owned: it must outlive the runs.
    void RunOnTerminal(const PseudoTerminal& runTerminal) { terminal = &runTerminal; }

    // Later runs start with these signals ignored, as under nohup (SIGHUP)
    // or as a script's "cmd &" (SIGINT).
    void IgnoreAtStart(const QList<int>& signalNumbers) { ignoredSignals = signalNumbers; }

    // Later runs take these user and group ids (the test process must be
    // root); their log folders are given to that user.
    void RunAs(unsigned uid, unsigned gid) { user = std::pair{uid, gid}; }
    // Later runs start with this file-size limit (RLIMIT_FSIZE, bytes) and
    // SIGXFSZ at its default action, as under a shell's "ulimit -f".
    void LimitFileSize(qint64 bytes) { fileSizeLimit = bytes; }
    // Later runs write their standard output and standard error into this
    // descriptor (a pipe the test reads and closes, say) instead of to the
    // process object's channels. Not owned: the caller closes it.
    void WriteOutputTo(int descriptor) { outputDescriptor = descriptor; }
    // Later runs start under this command (a program and its first
    // arguments, e.g. a tracer), which runs the installer with its
    // arguments; empty: the installer itself.
    void RunUnder(const QStringList& command) { wrapper = command; }

    // The arguments of a run of the action on the product:
    // "--action", the action, "--product-id", the id and, for an install,
    // "--eula accept", the version, the package folder and the folder.
    QStringList ActionArguments(const QString& action, const QString& productId, const QString& productVersion,
                                const QString& installDir = QString()) const;

    QProcessEnvironment Environment() const;

private:
    const TestPackage& package;
    // Until a run has its log folder, its log lies in a folder named after
    // the user in the shared temporary folder: a user name of the package's
    // own keeps that apart, and it is removed with this object.
    QString userName;
    std::optional<std::pair<unsigned, unsigned>> user;
    bool ownProcessGroup = false;
    const PseudoTerminal* terminal = nullptr;
    QList<int> ignoredSignals;
    std::optional<qint64> fileSizeLimit;
    int outputDescriptor = -1;
    QStringList wrapper;
    mutable int runs = 0;

    std::unique_ptr<QProcess> StartIn(const QStringList& arguments, const QProcessEnvironment& environment,
                                      const QString& logFolder) const;
    QString NextLogFolder() const;
    // Fills in what the run in its log folder left, waiting for its
    // self-removing copy.
    static void Collect(SilentRunResult& result);
};

} // namespace ZolvaInstaller::Testing

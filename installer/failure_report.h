#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::InstallClient {

// What a run that failed tells on the standard error besides its own
// message: the reasons the log holds for the user (the errors collected for
// the user interface, and a reason of the caller's), each once per run, and
// the folder of the log files.
class FailureReport {
public:
    // The collected errors and `reason` (a key is translated) that were not
    // printed yet.
    static void PrintReasons(const QString& reason = QString());
    // "The log files are in ..." on the standard error, and the log file
    // of this run, or only the folder on the standard output after a run
    // that did not fail.
    static void PrintLogFolder(bool failed);
    // The main log file of this run, on the standard error.
    static void PrintLogFile();
    // Both, for a run that ends before anything started.
    static void PrintEarlyFailure(const QString& reason = QString());
    // The folder of the main log, with native separators; empty without one.
    static QString LogFolder();
    // The text of a reason as the user reads it: a bracketed key translated,
    // anything else as it is.
    static QString Readable(const QString& reason);
    // A reason the caller printed in words of its own: PrintReasons does not
    // print it again.
    static void MarkPrinted(const QString& reason);
};

} // namespace ZolvaInstaller::InstallClient

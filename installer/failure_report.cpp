/*
 * Writes the reasons for a failed run and the place of its logs to the console. Each reason is
 * first turned into readable text, and a process-wide set of the texts already shown decides
 * whether it is printed, so PrintReasons can be called again as more errors are collected. To hold
 * a reason back, MarkPrinted must come before PrintReasons.
 */
#include "installer/failure_report.h"

#include "core/log/log.h"
#include "core/utils/console_writer.h"
#include "installer/command_line_error_text.h"
#include "installer/console_print.h"
#include "installer/console_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ZolvaInstaller::InstallClient {

namespace {

// Holds readable texts, not raw reasons, so a key and its own translation count as one reason.
QSet<QString>& PrintedReasons()
{
    static QSet<QString> printed;
    return printed;
}

} // namespace

QString FailureReport::Readable(const QString& reason)
{
    // Trimmed first, since a key is recognized only when its brackets are the first and last
    // characters.
    return ReadableCommandLineError(reason.trimmed());
}

void FailureReport::MarkPrinted(const QString& reason)
{
    PrintedReasons().insert(Readable(reason));
}

void FailureReport::PrintReasons(const QString& reason)
{
    QStringList reasons = Core::Log::GetUserInterfaceErrors();
    // The caller's reason goes last, so it is skipped when a collected error already said the
    // same.
    if (!reason.trimmed().isEmpty()) {
        reasons << reason;
    }
    for (const QString& one : reasons) {
        const QString text = Readable(one);
        if (text.isEmpty() || PrintedReasons().contains(text)) {
            continue;
        }
        PrintedReasons().insert(text);
        Core::Utils::ConsoleWriter::Error(text, true);
    }
}

QString FailureReport::LogFolder()
{
    const QString logPath = Core::Log::GetLogFilePath(false);
    return logPath.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(logPath).absolutePath());
}

void FailureReport::PrintLogFolder(bool failed)
{
    const QString folder = LogFolder();
    if (folder.isEmpty()) {
        return;
    }
    // Read from the translation file: a run can fail before the executor
    // has loaded the translation.
    const QString line = CommandLineText(ConsoleTexts::LogFolder, {folder});
    if (failed) {
        Core::Utils::ConsoleWriter::Error(line, true);
        PrintLogFile();
    } else {
        Core::Utils::ConsoleWriter::Message(line, true);
    }
}

void FailureReport::PrintLogFile()
{
    // The folder may hold the logs of many runs (refused runs leave theirs
    // in the shared one): the file of this run is named.
    const QString logPath = Core::Log::GetLogFilePath(false);
    if (!logPath.isEmpty()) {
        Core::Utils::ConsoleWriter::Error(CommandLineText(ConsoleTexts::LogFile, {QDir::toNativeSeparators(logPath)}),
                                          true);
    }
}

void FailureReport::PrintEarlyFailure(const QString& reason)
{
    PrintReasons(reason);
    PrintLogFolder(true);
}

} // namespace ZolvaInstaller::InstallClient

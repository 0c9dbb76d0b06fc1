#include "installer/elevated_relaunch.h"

#include "core/commandline/command_line_parser_base.h"
#include "core/commandline/credential_mask.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/opened_file.h"
#include "core/utils/process_launcher.h"
#include "core/utils/program_folders.h"
#include "datamodel/payload/check_sum.h"

#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Continues the main log when it goes out of scope, however the relaunch ends.
class ClosedMainLog {
public:
    explicit ClosedMainLog(QString path) : path(std::move(path)) { Log::CloseLogFile(false); }
    ~ClosedMainLog()
    {
        if (!path.isEmpty()) {
            Log::OpenLogFile(path, false, true);
        }
    }
    ClosedMainLog(const ClosedMainLog&) = delete;
    ClosedMainLog& operator=(const ClosedMainLog&) = delete;

private:
    const QString path;
};

// Removes the handed-over options once the copy has ended, however the
// relaunch ends.
struct HandoverFile {
    QString path;
    HandoverFile() = default;
    HandoverFile(const HandoverFile&) = delete;
    HandoverFile& operator=(const HandoverFile&) = delete;
    ~HandoverFile() { Core::CommandLine::HandedOverOptions::Remove(path); }
};

} // namespace

bool HasLogDirArgument(const QStringList& arguments)
{
    const QString option = "--" + Core::CommandLine::CommandLineParserBase::LogDir;
    for (const QString& argument : arguments) {
        const QString name = argument.section('=', 0, 0);
        if (name.compare(option, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QStringList ElevatedChildArguments(const QStringList& arguments, const QString& logFolder)
{
    QStringList child = arguments.mid(1);
    if (!logFolder.isEmpty() && !HasLogDirArgument(child)) {
        child << "--" + Core::CommandLine::CommandLineParserBase::LogDir << logFolder;
    }
    return child;
}

int RunRestartUACMode(const QString& applicationPath, const QStringList& arguments,
                      const QList<DataModel::CheckSum>& checksums,
                      const QList<Core::CommandLine::OptionFileRead>& optionFiles,
                      const QStringList& handedArguments)
{
    int result = 1;
    Log::LogInfo("Admin rights required! Restarting with UAC!");
    const QString logPath = Log::GetLogFilePath(false);
    const QString logFolder = logPath.isEmpty() ? QString() : QFileInfo(logPath).absolutePath();
    Log::LogInfo(Core::CommandLine::MaskedArgumentLine(arguments));
    QStringList kept = arguments;
    Core::CommandLine::HandedOverOptions handed = Core::CommandLine::HandedOverOptions::TakeFrom(kept);
    handed.optionFiles = optionFiles;
    // Applied after the command line by this run, so by the copy too.
    handed.arguments << handedArguments;
    QStringList childArguments = ElevatedChildArguments(kept, logFolder);
    HandoverFile handover;
    if (!handed.IsEmpty()) {
        handover.path = handed.Write();
        if (handover.path.isEmpty()) {
            throw Core::CoreException(
                "Installer is not started with administrator rights: its options cannot be handed over.");
        }
        childArguments << "--" + Core::CommandLine::CommandLineParserBase::ElevationHandover + "=" + handover.path;
    }
    {
        ClosedMainLog closed(logPath);
        // A program started with administrator rights must be the one the
        // signed manifest describes: without a checksum nothing is started.
        // It is verified open and started from that open file, so a file
        // put at its name after the check is never the one that runs.
        if (const QString refusal = Core::Utils::ProgramFoldersRefusal(applicationPath); !refusal.isEmpty()) {
            throw Core::ChecksumException(
                QString("Installer is not started with administrator rights.\n%1").arg(refusal));
        }
        Core::Utils::OpenedFile program(applicationPath);
        if (checksums.isEmpty() || !program.Verify(checksums)) {
            throw Core::ChecksumException(
                QString("Installer is missing or corrupted.\nFailed to validate integrity of installer executable "
                        "file %1, checksum is incorrect or file is missing.")
                    .arg(applicationPath));
        }
        result = Core::Utils::LaunchElevated(program.ProcessPath(), childArguments,
                                             QFileInfo(applicationPath).absolutePath());
    }
    Log::LogInfo("Process with UAC finished with code {}.", result);
    return result;
}

} // namespace ZolvaInstaller::InstallClient

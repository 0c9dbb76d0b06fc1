#include "stowkeeper/stowkeeper_program.h"

#include "core/commandline/credential_mask.h"
#include "core/core_enums.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/log/log_folder_refusal.h"
#include "core/log/log_naming_policy.h"
#include "core/platform/broken_pipe_signal.h"
#include "core/platform/child_subreaper.h"
#include "core/platform/file_creation_mask.h"
#include "core/platform/file_size_signal.h"
#include "core/platform/termination_signals_sender.h"
#include "core/utils/process_sweep.h"
#include "core/utils/translation_file.h"
#include "core/utils/verified_files.h"
#include "manifestloader/signed_translation.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "stowkeeper/customactions/library_action_helper.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/end_of_run.h"
#include "stowkeeper/failure_report.h"
#include "stowkeeper/package_processor.h"
#include "stowkeeper/user_visible_strings.h"
#include "stowkeeper/utils/standard_error_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <iostream>
#include <memory>

namespace ZolvaInstaller::Stowkeeper {

Core::LogNamingPolicyUnified logNamingPolicy(QStringLiteral("stk"));

namespace {

using Core::Log;
using Core::CommandLine::StowkeeperCommandLineParser;
using Core::Utils::StandardErrorWriter;

constexpr int success = static_cast<int>(Core::ReturnCode::Success);
constexpr int failure = static_cast<int>(Core::ReturnCode::Error);
constexpr int invalidCommandLine = static_cast<int>(Core::ReturnCode::InvalidCommandLine);

void LogClosingLine(int code)
{
    Log::LogInfo(QString("<Stowkeeper> >>> THE STOWKEEPER FINISHED WITH CODE %1 <<<").arg(code));
}

// What became of the folder of "log-dir".
struct LogDirOutcome {
    // No usable folder given: the log folder is still to be chosen.
    bool chooseLogFolder = true;
    // A folder was given and not used: the log is elsewhere, and the caller
    // is told where.
    bool refused = false;
};

// Moves the log to the folder of "log-dir".
LogDirOutcome ApplyLogDir(const StowkeeperCommandLineParser& parser)
{
    if (!parser.IsSet(StowkeeperCommandLineParser::LogDir)) {
        return {};
    }
    const QString folder =
        QDir::cleanPath(QFileInfo(parser.GetValue(StowkeeperCommandLineParser::LogDir)).absoluteFilePath());
    if (const QString reason = Core::LogFolderRefusal(folder); !reason.isEmpty()) {
        const QString text =
            QString("The log folder '%1' is not a private folder of this user (%2); it is not used.").arg(folder, reason);
        Log::LogWarning(QString("<Stowkeeper> %1").arg(text));
        StandardErrorWriter::Message(text, false);
        return {true, true};
    }
    logNamingPolicy.SetLogDir(folder);
    if (Log::UpdateLocation(logNamingPolicy)) {
        return {false, false};
    }
    logNamingPolicy.SetLogDir(QString());
    StandardErrorWriter::Message(QString("The log could not be moved into the log folder '%1'.").arg(folder), false);
    return {true, true};
}

int PrintHelp(const StowkeeperCommandLineParser& parser, const QString& programPath)
{
    Log::LogInfo("Application usage help requested by user");
    std::cout << parser.GetHelpString(programPath, false).toLocal8Bit().constData() << std::endl;
    return failure;
}

// Carries out the validated command line; every failure arrives as an
// exception. The processor (and with it the data manager, which saves the
// session and shared manifests) is gone before this returns or throws, and a
// save that failed then fails the run: the installer must not read a run
// whose state was not kept as a success.
void RunPackageOperation(const StowkeeperCommandLineParser& parser, bool chooseLogFolder)
{
    const auto saveReport = std::make_shared<DataManager::SaveReport>();
    {
        PackageProcessor processor;
        processor.GetDataManager().SetSaveReport(saveReport);
        processor.LoadStowkeeperManifest();
        processor.InitStowkeeperInstance(parser.GetValue(StowkeeperCommandLineParser::Instance));
        processor.LoadSharedManifest();
        processor.Initialize(parser, chooseLogFolder);
        processor.Execute();
    }
    ConcludeExecutedRun(saveReport->failures);
}

// Steps from the translation to the package operation; every failure is an
// exception for the caller.
int RunCommandLine(const QStringList& arguments, StowkeeperCommandLineParser& parser,
                   std::unique_ptr<Core::Utils::TranslationFile>& translation, LogDirOutcome& logDir)
{
    translation = std::make_unique<Core::Utils::TranslationFile>();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Only texts the signed file list of the back end's folder vouches for,
    // or the built-in ones.
    const QLocale locale = Core::Utils::TranslationFile::DefaultLocale();
    const SignedTranslation texts = SignedTranslation::Choose(QStringLiteral("stk"), locale, QStringLiteral("<Stowkeeper>"));
    translation->LoadContent(texts.content, texts.origin, locale);

    const QString programPath = arguments.value(0);
    if (arguments.size() < 2 || arguments.at(1) == QLatin1String("/?")) {
        return PrintHelp(parser, programPath);
    }
    if (!parser.Parse(arguments)) {
        if (parser.GetParseError().isEmpty()) {
            StandardErrorWriter::Message(UserVisibleStrings::CommandLineErrorStepParsing, false);
        } else {
            StandardErrorWriter::Message(parser.GetParseError(), false);
        }
        return invalidCommandLine;
    }
    logDir = ApplyLogDir(parser);
    if (parser.IsSet(StowkeeperCommandLineParser::Help)) {
        return PrintHelp(parser, programPath);
    }
    // A misspelt option would otherwise be dropped and the run fail later
    // for a reason that does not name it.
    if (const QList<QString> unknown = parser.GetIncorrectOptionsList(); !unknown.isEmpty()) {
        StandardErrorWriter::Message(
            UserVisibleStrings::Translate(UserVisibleStrings::CommandLineErrorStepParsingUnknownOption)
                .arg(Core::CommandLine::MaskCredentials(unknown.first())),
            true);
        return invalidCommandLine;
    }
    QString error;
    if (!parser.Validate(error)) {
        StandardErrorWriter::Message(QString("Command line arguments validation error: %1").arg(error), true);
        return invalidCommandLine;
    }
    RunPackageOperation(parser, logDir.chooseLogFolder);
    return success;
}

} // namespace

int RunProgram(int argc, char* argv[])
{
    // A library custom action's process: nothing of the back end runs there.
    if (Core::Utils::LibraryActionHelper::IsRequested(argc, argv)) {
        return Core::Utils::LibraryActionHelper::Run(argc, argv);
    }
    Core::Platform::IgnoreFileSizeSignal();
    // The installer that reads the output may be gone: the run still ends
    // as it would have, with its rollback and its state.
    Core::Platform::CatchBrokenPipeSignal();
    // A signal that ends the run (a package's program that kills its back
    // end, a service manager) leaves word of who sent it for the installer.
    Core::Platform::NoteSendersOfEndingSignals();
    // Before anything is written: the database, the caches and the file
    // lists are machine state that only their owner may change.
    Core::Platform::ApplyFileCreationMask(true);
    Log::UpdateLocation(logNamingPolicy);
    Log::OpenLogFile(QString(), false, false);
    Log::SetDebugLogLevel(true);
    // Each payload is checked before the run starts its steps and again by the
    // unit that uses it; an unchanged file is hashed once.
    Core::Utils::VerifiedFiles::Enable();
    // What a step's program leaves behind, setsid() descendants too, stays
    // below this process until the step ends it; the steps' programs are
    // this process's only children, so whatever it adopts is theirs.
    const Core::Platform::ChildSubreaper reaper;
    Core::Utils::ProcessSweep::AdoptedProcessesAreOfTheRun();

    // No lock here: runs are kept apart by the lock beside the database they
    // write (PackageProcessor), whoever runs them.
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    Log::LogInfo("Starting stowkeeper.");

    int code = failure;
    {
        StowkeeperCommandLineParser parser;
        std::unique_ptr<Core::Utils::TranslationFile> translation;
        LogDirOutcome logDir;
        try {
            code = RunCommandLine(arguments, parser, translation, logDir);
        } catch (const Core::CoreException& exception) {
            StandardErrorWriter::Message(QString("Error: %1").arg(exception.GetReason()), true);
            for (const QString& line : FailureDetails(exception)) {
                StandardErrorWriter::Message(line, false);
            }
            code = failure;
        } catch (...) {
            StandardErrorWriter::Message(QStringLiteral("Caught an unknown exception."), true);
            code = failure;
        }
        translation.reset();
        // A failure names the log file already.
        if (logDir.refused && code == success) {
            StandardErrorWriter::Message(QString("The log file is '%1'.").arg(Log::GetLogFilePath(false)), false);
        }
        LogClosingLine(code);
        Log::CloseLogFile(false);
    }
    return code;
}

} // namespace ZolvaInstaller::Stowkeeper

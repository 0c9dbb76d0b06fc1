#include "installer/installer_program.h"

#include "core/commandline/credential_mask.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/platform/broken_pipe_signal.h"
#include "core/platform/elevation_handover.h"
#include "core/platform/file_creation_mask.h"
#include "core/platform/file_size_signal.h"
#include "core/utils/console_writer.h"
#include "core/utils/process_sweep.h"
#include "core/utils/qt_message_handler.h"
#include "core/utils/user_identity.h"
#include "core/utils/verified_files.h"
#include "datamodel/payload/check_sum.h"
#include "installer/command_line_error_text.h"
#include "installer/console_texts.h"
#include "installer/elevated_relaunch.h"
#include "installer/failure_report.h"
#include "installer/install_executor.h"

#include <QCoreApplication>
#include <QStringList>

#include <exception>
#include <memory>

namespace ZolvaInstaller::InstallClient {

Core::LogNamingPolicyUnified logNamingPolicy(QStringLiteral("installer"));

namespace {

using Core::Log;
using Core::Utils::ConsoleWriter;

// Qt's messages of the time before the main log opens are kept and written
// into it by main.
Core::Utils::QtMessageHandler qtMessageHandler;

QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc && argv != nullptr; ++index) {
        arguments << QString::fromUtf8(argv[index]);
    }
    return arguments;
}

// A command line that was refused has said why already; any other failure
// says it here. Both name the log folder.
void ReportFailure(const QString& reason, bool refusedCommandLine)
{
    if (!refusedCommandLine) {
        ConsoleWriter::Error(CommandLineText(ConsoleTexts::InstallerFailed, {FailureReport::Readable(reason)}), true);
        FailureReport::MarkPrinted(reason);
    }
    FailureReport::PrintEarlyFailure();
}

} // namespace

int ExitCodeOf(const Core::CoreException& exception)
{
    return dynamic_cast<const Core::CommandLineException*>(&exception) != nullptr
               ? static_cast<int>(Core::ReturnCode::InvalidCommandLine)
               : static_cast<int>(Core::ReturnCode::Error);
}

int RunInstallerProgram(int argc, char* argv[])
{
    // An elevated run takes the proxies its parent handed over before
    // anything reads the environment.
    Core::Platform::ElevationHandover::Take();
    // Before any path is computed: the application's folders (its cache
    // among them) are the same in every mode.
    QCoreApplication::setOrganizationName(QStringLiteral("Zolva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zolva.example"));
    QCoreApplication::setApplicationName(QStringLiteral("installer"));
    Core::Platform::IgnoreFileSizeSignal();
    // A console that goes away (output piped into "head", a pager quit)
    // neither stops nor breaks the run (Core::Utils::ConsoleStream).
    Core::Platform::CatchBrokenPipeSignal();
    // With administrator rights everything this run writes (caches, state
    // manifests, logs) is machine state: 022, whatever mask it inherited.
    Core::Platform::ApplyFileCreationMask(Core::Utils::HasAdminRights());
    Log::UpdateLocation(logNamingPolicy);
    Log::OpenLogFile(QString(), false, false);
    Log::SetDebugLogLevel(true);
    // A payload at hand is checked while the free disk space check counts
    // what it unpacks and again by the payload check; an unchanged file is
    // hashed once.
    Core::Utils::VerifiedFiles::Enable();
    // What a prerequisite checker leaves, or the programs of a back end
    // killed from outside, comes to this process while a checker or a back
    // end runs, and is ended with it. Its other children (the window probe,
    // the elevated run, the self-removing copy) never run while they do.
    Core::Utils::ProcessSweep::AdoptedProcessesAreOfTheRun();
    Log::LogInfo("<Installer> >>> THE INSTALLER IS LAUNCHED <<<");
    Core::Utils::QtMessageHandler::Flush();
    Log::LogInfo(
        QString("<Installer> Command line: %1").arg(Core::CommandLine::MaskedArgumentLine(ArgumentsOf(argc, argv))));

    int code = static_cast<int>(Core::ReturnCode::Error);
    std::unique_ptr<InstallExecutor> executor;
    try {
        executor = InstallExecutor::GetInstallExecutor(argc, argv);
        if (executor) {
            executor->Initialize();
            if (executor->IsUacRequired()) {
                code = RunRestartUACMode(executor->GetApplicationPath(), executor->GetArguments(),
                                         executor->GetInstallerCheckSums(), executor->GetOptionFilesRead(),
                                         executor->GetHandedOverArguments());
            } else {
                code = executor->Run();
                executor->SelfRemove();
            }
        }
    } catch (const Core::CoreException& exception) {
        code = ExitCodeOf(exception);
        ReportFailure(exception.GetReason(), code == static_cast<int>(Core::ReturnCode::InvalidCommandLine));
    } catch (const std::exception& exception) {
        ReportFailure(QString::fromUtf8(exception.what() ? exception.what() : ""), false);
        code = static_cast<int>(Core::ReturnCode::Error);
    }
    // The executor (and the facade with its threads) goes before the closing
    // line: what it logs while it stops belongs before that line, which ends
    // the log.
    executor.reset();
    Log::LogInfo("<Installer> >>> THE INSTALLER FINISHED WITH CODE {} <<<", code);
    Log::CloseUserLogFile();
    Log::CloseLogFile(false);
    return code;
}

} // namespace ZolvaInstaller::InstallClient

#include "installer/installer_program.h"

#include "core/commandline/credential_mask.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/log/log_naming_policy.h"
#include "core/platform/file_creation_mask.h"
#include "core/utils/user_identity.h"
#include "core/utils/console_writer.h"
#include "core/utils/qt_message_handler.h"
#include "datamodel/payload/check_sum.h"
#include "installer/elevated_relaunch.h"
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

void ReportFailure(const QString& reason)
{
    ConsoleWriter::Message(QString("Installer failed with error %1").arg(reason), true);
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
    // Before any path is computed: the application's folders (its cache
    // among them) are the same in every mode.
    QCoreApplication::setOrganizationName(QStringLiteral("Zolva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zolva.example"));
    QCoreApplication::setApplicationName(QStringLiteral("installer"));
    // With administrator rights everything this run writes (caches, state
    // manifests, logs) is machine state: 022, whatever mask it inherited.
    Core::Platform::ApplyFileCreationMask(Core::Utils::HasAdminRights());
    Log::UpdateLocation(logNamingPolicy);
    Log::OpenLogFile(QString(), false, false);
    Log::SetDebugLogLevel(true);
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
                                         executor->GetInstallerCheckSums());
            } else {
                code = executor->Run();
                executor->SelfRemove();
            }
        }
    } catch (const Core::CoreException& exception) {
        ReportFailure(exception.GetReason());
        code = ExitCodeOf(exception);
    } catch (const std::exception& exception) {
        ReportFailure(QString::fromUtf8(exception.what() ? exception.what() : ""));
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

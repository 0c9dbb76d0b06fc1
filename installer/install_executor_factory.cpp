// The choice of the run mode: the first row of the table whose options are
// given wins.
#include "core/commandline/credential_mask.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/console_writer.h"
#include "core/utils/user_identity.h"
#include "datamodel/documents/installer_manifest.h"
#include "installer/command_line_error_text.h"
#include "installer/gui_mode_probe.h"
#include "installer/install_executor.h"
#include "installer/install_executor_no_installer_mode.h"
#include "installer/install_executor_service_mode.h"
#include "installer/install_executor_silent.h"
#include "installer/window_mode.h"
#include "manifestloader/manifest_loader.h"
#include "stat/single_register.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::Utils::ConsoleWriter;
using Parser = InstallExecutor::Parser;

namespace {

const QString commandLineReason = QStringLiteral("CommandLineException");

bool AnyIsSet(const Parser& parser, const QStringList& options)
{
    for (const QString& option : options) {
        if (parser.IsSet(option)) {
            return true;
        }
    }
    return false;
}

constexpr const char* parseErrorText = QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineRefused|Reason[%1]]");
constexpr const char* validationErrorText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineValidationRefused|Reason[%1]]");
constexpr const char* parseErrorUnknownText = QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineRefusedNoReason]");
constexpr const char* noDisplayText = QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineRefusedNoDisplay]");
constexpr const char* noWindowText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineRefusedWindowNotLoaded|Reason[%1]]");
constexpr const char* unverifiedInstallerText =
    QT_TRANSLATE_NOOP("UserVisibleStrings", "[CommandLineRefusedInstallerUnverified|Reason[%1]]");

[[noreturn]] void RefuseCommandLine(const QString& console, const QString& logLine)
{
    ConsoleWriter::Error(console, true);
    Log::LogError(logLine);
    throw Core::CommandLineException(commandLineReason);
}

} // namespace

std::unique_ptr<InstallExecutor> InstallExecutor::GetInstallExecutor(int argc, char* argv[])
{
    auto parser = std::make_unique<Parser>();

    // A command line that cannot be used ends every mode before anything is
    // loaded: a misspelt option must not leave the run to defaults.
    if (!parser->Parse(argc, argv)) {
        const QString reason = parser->GetParseError();
        RefuseCommandLine(reason.isEmpty() ? CommandLineText(parseErrorUnknownText)
                                           : CommandLineText(parseErrorText, {ReadableCommandLineError(reason)}),
                          "Command line arguments parse error");
    }
    if (const QList<QString> unknown = parser->GetIncorrectOptionsList(); !unknown.isEmpty()) {
        const QString named = Core::CommandLine::MaskCredentials(unknown.first());
        RefuseCommandLine(
            CommandLineText(
                parseErrorText,
                {ReadableCommandLineError(
                    QString(Core::UserVisibleStringsBase::CommandLineErrorStepParsingUnknownOption).arg(named))}),
            QString("Command line arguments contain invalid options: %1").arg(unknown.join(",")));
    }
    QString error;
    if (!parser->Validate(error)) {
        RefuseCommandLine(CommandLineText(validationErrorText, {ReadableCommandLineError(error)}),
                          "Command line arguments parse error");
    }

    // The help names options and exit codes only, in the built-in texts
    // when no signed translation is at hand: it is given wherever the
    // program lies, with or without a manifest beside it.
    if (parser->IsSet(Parser::Help)) {
        Log::LogInfo("Installer is started in no-installer mode for its help");
        return std::make_unique<InstallExecutorNoInstallerMode>(std::move(parser));
    }
    // Every other mode needs the signed manifest of this installer.
    const QString bundleFolder = QDir::cleanPath(Core::Utils::ApplicationStartupPath());
    const QString manifestPath = Core::IO::JoinPath(bundleFolder, Core::installerManifestFileName);
    // The loader's reason would blame the signature; a missing file is said
    // to be missing.
    if (!QFileInfo(manifestPath).exists()) {
        Log::LogError(QString("The installer manifest '%1' does not exist.").arg(manifestPath));
        throw Core::MalformedPackageException(
            QString("Failed to load manifest file.\nThe installer manifest %1 does not exist.").arg(manifestPath));
    }
    // A refused signature's reason names the rule the signer broke (an
    // organisation this build does not trust, no trusted root, ...).
    const std::unique_ptr<DataModel::InstallerManifest> manifest =
        ManifestLoader::FromFileChecked<DataModel::InstallerManifest>(manifestPath);
    const QList<DataModel::Payload> payloads = manifest->GetPayloads();
    const QString installerPath =
        payloads.isEmpty() ? QString() : Core::IO::JoinPath(bundleFolder, payloads.first().GetFileName());
    const QList<DataModel::CheckSum> checksums =
        payloads.isEmpty() ? QList<DataModel::CheckSum>() : payloads.first().GetCheckSums();

    if (AnyIsSet(*parser, {Parser::SelfRemove, Parser::DetectDisplay, Parser::DetectOpenGl})) {
        Log::LogInfo("Installer is started in no-installer mode");
        return std::make_unique<InstallExecutorNoInstallerMode>(std::move(parser));
    }
    if (AnyIsSet(*parser, {Parser::ListComponents, Parser::ListProducts, Parser::ListInstances,
                           Parser::ShowZolvaSWImprovementProgramConsent})) {
        Log::LogInfo("Installer is started in service mode");
        return std::make_unique<InstallExecutorServiceMode>(std::move(parser), argc, argv);
    }
    if (AnyIsSet(*parser, {Parser::Silent, Parser::CLI})) {
        Log::LogUserCommonInfo("Installer is started in silent mode");
        Core::Stat::SingleRegister::Get().RegField("UIMode", "silent");
        return std::make_unique<InstallExecutorSilent>(std::move(parser), argc, argv);
    }

    // The window's code comes first: where it cannot be loaded (a kernel
    // that refuses executable memory files, no /proc), the probe would fail
    // for the same reason and the user would be told of a missing display.
    IWindowMode* window = nullptr;
    try {
        window = &WindowMode();
    } catch (const Core::CoreException& refused) {
        RefuseCommandLine(CommandLineText(noWindowText, {refused.GetReason()}),
                          "Gui mode is not available: the window cannot be loaded");
    }
    if (const GuiModeAnswer probe = GuiModeIsAvailable(installerPath, checksums); !probe.available) {
        // A program that fails its check is not the one that was signed: the
        // user is told that, not that no display can be used.
        if (!probe.unverified.isEmpty()) {
            RefuseCommandLine(CommandLineText(unverifiedInstallerText, {probe.unverified}),
                              "Gui mode is not available: the installer program cannot be verified");
        }
        RefuseCommandLine(CommandLineText(noDisplayText), "Gui mode is not available");
    }
    Log::LogUserCommonInfo("Installer is started in GUI mode");
    Core::Stat::SingleRegister::Get().RegField("UIMode", "gui");
    return window->CreateExecutor(std::move(parser), argc, argv);
}

} // namespace ZolvaInstaller::InstallClient

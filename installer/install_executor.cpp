/*
 * Prepares a run of the installer and handles what surrounds it: the application object,
 * translation, log location, command-line options, elevation and the installer's own removal.
 * Initialize is the centre: it builds the installer from its manifest, connects its signals,
 * creates the instance object, moves the logs and applies the options, in that order. How a run
 * ended is collected in selfRemovalDecision, which SelfRemove asks at the end;
 * CheckExecutableAhead can verify the program in the background before that.
 */
#include "installer/install_executor.h"

#include "core/commandline/installer_option_values.h"
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/deferred_release.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/log/log_folder_refusal.h"
#include "core/log/log_naming_policy.h"
#include "core/platform/termination_signals.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/single_instance.h"
#include "core/utils/user_identity.h"
#include "core/utils/verified_program.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/payload/check_sum.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/self_remover.h"
#include "installclient/proxy.h"
#include "installclient/sequence/payload_data.h"
#include "installer/command_line_error_text.h"
#include "installer/console_print.h"
#include "installer/console_texts.h"
#include "installer/failure_report.h"
#include "installer/installer_factory_p.h"
#include "installer/installer_program.h"
#include "installer/installer_texts.h"
#include "installer/qt_search_paths.h"
#include "installer/user_visible_strings.h"
#include "installer/window_mode.h"
#include "prerequisites/prerequisite_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// Stays empty unless SetInstallerFactory fills it, and an empty one makes Initialize use
// CreateRealInstaller. A replacement holds for the whole process and must be set before
// Initialize.
InstallExecutor::InstallerFactory& ReplacedFactory()
{
    static InstallExecutor::InstallerFactory factory;
    return factory;
}

void LogToUserAndMain(const QString& line)
{
    Log::Instance().Message(Log::info, true, line);
    Log::Instance().Message(Log::info, false, line);
}

// Queued signals copy their arguments through Qt's meta types, so the types are registered before
// the installer is created and connected.
void RegisterStartupMetaTypes()
{
    qRegisterMetaType<Core::InstallMode>("InstallMode");
    qRegisterMetaType<DataModel::EclipseSource>("DataModel::EclipseSource");
    qRegisterMetaType<DataModel::XCodeSource>("DataModel::XCodeSource");
    qRegisterMetaType<Core::ReturnCode>("Core::ReturnCode");
    qRegisterMetaType<DataModel::PreRequisiteSequence>("PreRequisiteSequence");
    qRegisterMetaType<QHash<QString, PreRequisiteManager::PreRequisiteResult>>("ExecutedPrerequisites");
    qRegisterMetaType<PayloadData>("PayloadData");
}

// Overwrites a secret that is no longer needed.
void Blank(QString& text)
{
    text = QString(19, ' ');
}

} // namespace

InstallExecutor::InstallExecutor(std::unique_ptr<Parser> parser, int argc, char** argv)
    : QObject(nullptr), argc(argc), argv(argv), parser(std::move(parser))
{
}

InstallExecutor::~InstallExecutor()
{
    // The background check may still be running; it is waited for before the members go.
    if (executableCheck.valid()) {
        executableCheck.wait();
    }
}

void InstallExecutor::SetInstallerFactory(InstallerFactory factory)
{
    ReplacedFactory() = std::move(factory);
}

void InstallExecutor::CreateCoreApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        // Qt keeps a reference to argc, so the member is passed, and it must stay valid as long as
        // the application object.
        application = std::make_unique<QCoreApplication>(argc, argv);
        QtSearchPaths::LeaveOutProgramFolder();
    }
}

void InstallExecutor::ReplaceByWidgetsApplication()
{
    // The old application goes first, as Qt allows one application object at a time; plain
    // assignment would build the new one while the old still lives.
    application.reset();
    application = WindowMode().CreateWidgetsApplication(argc, argv);
    QtSearchPaths::LeaveOutProgramFolder();
}

// The installer must exist, so Initialize comes first. A failure is printed here and also returned
// as its number; missing admin rights get a text of their own.
int InstallExecutor::LoadConfigurationManifests()
{
    const Core::ReturnCode loaded = installer->LoadConfigurationManifests(false);
    if (loaded == Core::ReturnCode::AdminRightsRequired) {
        PrintError(InstallerStrings::SilentErrorDescriptionAdminRights);
    } else if (loaded != Core::ReturnCode::Success) {
        PrintError(InstallerStrings::SilentErrorDescriptionConfigurationManifests);
    }
    return static_cast<int>(loaded);
}

QStringList InstallExecutor::GetArguments() const
{
    if (QCoreApplication::instance() == nullptr) {
        throw Core::CoreException("Application is not created");
    }
    return QCoreApplication::arguments();
}

QList<Core::CommandLine::OptionFileRead> InstallExecutor::GetOptionFilesRead() const
{
    return parser->GetOptionFilesRead();
}

QStringList InstallExecutor::GetHandedOverArguments() const
{
    return parser->GetHandedOverArguments();
}

QString InstallExecutor::GetApplicationPath() const
{
    if (QCoreApplication::instance() == nullptr) {
        throw Core::CoreException("Application is not created");
    }
    return QCoreApplication::applicationFilePath();
}

QList<DataModel::CheckSum> InstallExecutor::GetInstallerCheckSums() const
{
    if (!installer) {
        throw Core::CoreException("Cannot get installer integrity data: installer manifest is not initialized.");
    }
    return installer->GetInstallerCheckSums();
}

void InstallExecutor::LoadTranslation()
{
    QLocale::setDefault(InstallerTexts::Locale());
    // Only texts the signed file list vouches for, or the built-in ones.
    const SignedTranslation& texts = InstallerTexts::Get();
    translationFile.LoadContent(texts.content, texts.origin, Core::Utils::TranslationFile::DefaultLocale());
}

void InstallExecutor::Initialize()
{
    // Installing a translator needs an application object, so this step is skipped without one.
    if (QCoreApplication::instance() != nullptr) {
        LoadTranslation();
    }
    RegisterStartupMetaTypes();

    const QString version = GetInstallerClientVersion().ToString();
    LogToUserAndMain(
        QString("Installation client version: %1").arg(version.isEmpty() ? QStringLiteral("<Not defined>") : version));

    Log::LogInfo("Creating installer object...");
    const QString manifestPath =
        Core::IO::JoinPath(Core::Utils::ApplicationStartupPath(), Core::installerManifestFileName);
    // Frees a previous installer before its replacement is built, so the two never exist side by
    // side.
    installer.reset();
    installer = ReplacedFactory() ? ReplacedFactory()(manifestPath) : CreateRealInstaller(manifestPath);

    // The installer is its own receiver, so these connections end with it and a second Initialize
    // leaves none behind.
    connect(installer.get(), &IInstaller::installationCompleted, installer.get(), &IInstaller::CopyRemoveUserLogFiles);
    connect(installer.get(), &IInstaller::currentProductChanged, installer.get(), &IInstaller::OpenUserLogFile);
    // Emitted in this thread, at the end of every run.
    connect(
        installer.get(), &IInstaller::installationCompleted, this,
        [this](ExecutionStatus status) { selfRemovalDecision.RunEnded(installer->GetInstallMode(), status); },
        Qt::DirectConnection);

    const QString instance = parser->IsSet(Parser::Instance) ? parser->GetValue(Parser::Instance) : QString();
    installer->CreateInstanceObject(instance);
    Log::LogInfo(QString("Installer object has been created with the '%1' location instance")
                     .arg(instance.isEmpty() ? QStringLiteral("default") : instance));

    // The logs move first, so what the options below log already goes to the chosen folder.
    UpdateLogNamingPolicy();
    ProcessOptionalParameters();
}

// Chooses the log location: the folder from the command line, without a prefix, when it is
// accepted and the move works; otherwise the default, with the installer's folder prefix if it has
// one. Without an installer the prefix step is left out.
void InstallExecutor::UpdateLogNamingPolicy()
{
    if (parser->IsSet(Parser::LogDir)) {
        // A relative path counts from the working directory: in /home/user/work, "../logs" becomes
        // "/home/user/logs".
        const QString folder = QDir::cleanPath(QFileInfo(parser->GetValue(Parser::LogDir)).absoluteFilePath());
        // The back end keeps its session files only in a folder that belongs
        // to the user it runs as, and a shared folder would let others plant
        // or read logs: anything else falls back to the default folder.
        if (const QString reason = Core::LogFolderRefusal(folder); !reason.isEmpty()) {
            Log::LogWarning(QString("<Installer> The log folder '%1' is not a private folder of this user (%2), the "
                                    "default log folder is used.")
                                .arg(folder, reason));
        } else {
            Log::LogInfo("<Installer> Move log files to the path provided by user");
            logNamingPolicy.SetLogDir(folder);
            if (Log::UpdateLocation(logNamingPolicy)) {
                return;
            }
            Log::LogWarning(QString("<Installer> Log files cannot be moved to '%1'.").arg(folder));
            // The policy is asked for names later too, by GuiModeIsAvailable for one, so a folder
            // the logs did not move to is taken out again.
            logNamingPolicy.SetLogDir(QString());
        }
    }
    if (installer) {
        const QString prefix = installer->GetLogFolderPrefix();
        if (!prefix.isEmpty()) {
            logNamingPolicy.SetLogFolderPrefix(prefix);
            if (!Log::UpdateLocation(logNamingPolicy)) {
                logNamingPolicy.SetLogFolderPrefix(QString());
            }
        }
    }
}

void InstallExecutor::ProcessOptionalParameters()
{
    if (parser->IsSet(Parser::Proxy)) {
        Core::CommandLine::ProxySettings proxy = parser->ParseProxy(parser->GetValue(Parser::Proxy));
        // Without proxy settings to fill, the option is only logged and the run goes on.
        if (Proxy* target = installer->GetProxy()) {
            target->SetProxy(proxy.host, proxy.port, proxy.user, proxy.password);
        } else {
            Log::LogWarning("<Installer> The proxy cannot be applied: the installer has no proxy settings.");
        }
        Blank(proxy.user);
        Blank(proxy.password);
    }
    if (parser->IsSet(Parser::DownloadURLReplacement)) {
        for (const auto& [from, to] :
             parser->ParseDownloadURLReplacement(parser->GetValue(Parser::DownloadURLReplacement))) {
            installer->SetReplaceUrl(from, to);
        }
    }
    if (parser->IsSet(Parser::IgnoreErrors)) {
        installer->SetIgnoreErrors(true);
    }
}

// True only when the installer asks for admin rights and the process has none; skipElevation or a
// missing installer rules a restart out.
bool InstallExecutor::IsUacRequired() const
{
    if (!installer || skipElevation) {
        return false;
    }
    // The elevated copy is started with this option. It gets false even when it still lacks the
    // rights, since it would otherwise restart itself again and again.
    if (parser->IsSet(Parser::Admin)) {
        if (!Core::Utils::HasAdminRights()) {
            Log::LogWarning("Restarting with UAC was launched, but failed...");
        }
        return false;
    }
    return installer->GetAdminRightsRequired() && !Core::Utils::HasAdminRights();
}

// The log paths in the note are those of this moment, so call this after Initialize has moved the
// logs.
void InstallExecutor::SaySecondSignalEnd()
{
    // A second signal ends the process from its handler: what it prints then
    // is made now, with where the log is.
    QStringList lines{Core::UserVisibleStringsBase::Translate(InstallerStrings::SilentMessageStoppedAtOnce)};
    // A signal handler must not allocate memory or take locks, which translating and joining text
    // can do, so it is given finished bytes.
    if (const QString folder = FailureReport::LogFolder(); !folder.isEmpty()) {
        lines << CommandLineText(ConsoleTexts::LogFolder, {folder});
    }
    if (const QString logPath = Log::GetLogFilePath(false); !logPath.isEmpty()) {
        lines << CommandLineText(ConsoleTexts::LogFile, {QDir::toNativeSeparators(logPath)});
    }
    // The note is in place before the log says a second signal is taken:
    // one sent on reading that line finds it.
    Core::Platform::TerminationSignals::SetSecondSignalNote((u'\n' + lines.join(u'\n') + u'\n').toUtf8());
    Log::LogInfo("<Installer> A second signal now ends the run at once: the back-end run in progress and every "
                 "process of its session are killed first.");
}

// Without an installer the result is a default one. Only a removal is passed on to the
// self-removal decision; a cut-short run of another mode changes nothing there.
CutShortFinish InstallExecutor::FinishCutShortRun(Core::InstallMode mode)
{
    const CutShortFinish finish = installer ? installer->FinishCutShortRun(mode) : CutShortFinish{};
    if (finish.selfRemovalDue && mode == Core::InstallMode::Remove) {
        selfRemovalDecision.CutShortRemovalFinished();
    }
    return finish;
}

void InstallExecutor::CheckExecutableAhead()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Fetched here, in the calling thread, and copied into the task, which so touches neither the
    // installer nor this object.
    const QList<DataModel::CheckSum> checksums = installer ? installer->GetInstallerCheckSums() : QList<DataModel::CheckSum>();
    // A valid future means a check was started before, so there is one at most. Without a program
    // path or checksums there is nothing to compare.
    if (program.isEmpty() || checksums.isEmpty() || executableCheck.valid()) {
        return;
    }
    // The self-removing copy starts on this check when the file is
    // unchanged by then.
    executableCheck = std::async(std::launch::async, [program, checksums] {
        Core::Utils::VerifiedProgram::Open(program, checksums);
    });
}

void InstallExecutor::SelfRemove()
{
    // The archives the run's end removed and kept go along with the
    // self-removing copy when one starts; otherwise they are freed now.
    struct ReleaseKeptAtEnd {
        // Being a destructor, this runs on each return, the early ones included.
        ~ReleaseKeptAtEnd() { Core::IO::DeferredRelease::ReleaseKept(); }
    } const releaseKept;
    if (executableCheck.valid()) {
        // With wait instead of get, an exception from the check stays in the future and is not
        // thrown here, and the future stays valid, so no second check starts.
        executableCheck.wait();
    }
    if (!installer) {
        return;
    }
    Core::Utils::SingleInstance& lock =
        installerLock ? *installerLock : Core::Utils::ApplicationInstance::InstallerInstance();
    // The answer rests on how the runs ended, as told by RunEnded and CutShortRemovalFinished, and
    // on whether the single-instance lock is held.
    if (const QString refusal = selfRemovalDecision.Refusal(lock.IsHeld()); !refusal.isEmpty()) {
        Log::LogInfo(QString("<Installer> The installer stays: %1.").arg(refusal));
        return;
    }
    // The run is over and its code stands: a self-removal that cannot start
    // leaves the installer in place, which is no failure of the run.
    try {
        installer->GetSelfRemover().Run();
    } catch (const Core::CoreException& exception) {
        Log::LogError(QString("<Installer> The self-removal was not started: %1").arg(exception.GetReason()));
    }
}

// Fixed in the code; Initialize writes it to the logs before it creates the installer.
Core::Version GetInstallerClientVersion()
{
    return Core::Version(4, 3, 2, 886, QString(), QString());
}

} // namespace ZolvaInstaller::InstallClient

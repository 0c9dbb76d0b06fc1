#include "installer/install_executor_no_installer_mode.h"

#include "core/core_exception.h"
#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/console_writer.h"
#include "core/utils/qt_message_handler.h"
#include "core/utils/user_identity.h"
#include "installer/console_print.h"
#include "installer/console_texts.h"
#include "installer/qt_search_paths.h"
#include "installer/self_removal.h"
#include "installer/self_removal_check.h"
#include "installer/signed_state_locations.h"
#include "installer/window_mode.h"
#include "installclient/package/self_removal_mark.h"
#include "installclient/package/self_remover.h"
#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/utils/single_instance.h"
#include "datamodel/documents/installer_manifest.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/standard_location_searcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

InstallExecutorNoInstallerMode::InstallExecutorNoInstallerMode(std::unique_ptr<Parser> parser)
    : InstallExecutor(std::move(parser), 0, nullptr), variables(std::make_unique<MetaVariables::MetaVariablesManager>())
{
    variables->AddSearcher(std::make_shared<MetaVariables::StandardLocationSearcher>(nullptr));
    CreateCoreApplication();
    skipElevation = true;
}

InstallExecutorNoInstallerMode::~InstallExecutorNoInstallerMode() = default;

void InstallExecutorNoInstallerMode::Initialize()
{
    if (QCoreApplication::instance() != nullptr) {
        LoadTranslation();
        UpdateLogNamingPolicy();
    }
}

int InstallExecutorNoInstallerMode::Run()
{
    if (parser->IsSet(Parser::Help)) {
        Log::LogInfo("Run in help mode");
        return RunHelpMode();
    }
    if (parser->IsSet(Parser::SelfRemove)) {
        Log::LogInfo("Run in selfremove mode");
        return RunSelfRemoveMode();
    }
    if (parser->IsSet(Parser::DetectDisplay)) {
        Log::LogInfo("Run in DetectDisplay mode");
        return RunDetectDisplayMode();
    }
    if (parser->IsSet(Parser::DetectOpenGl)) {
        Log::LogInfo("Run in DetectHardwareAcceleration mode");
        return RunDetectHardwareAccelerationMode();
    }
    Log::LogError("Unknown mode for no installer mode");
    return static_cast<int>(Core::ReturnCode::Error);
}

int InstallExecutorNoInstallerMode::RunHelpMode()
{
    Log::LogInfo("<Installer> >>> Run help mode");
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString help = parser->GetHelpString(program, true) + "\n" +
                         TranslatedText(ConsoleTexts::HelpExamples, program) + "\n\n" +
                         Core::UserVisibleStringsBase::Translate(ConsoleTexts::HelpExitCodes) + "\n\n" +
                         TranslatedText(ConsoleTexts::HelpLogFolder,
                                        QDir::toNativeSeparators(Core::IO::JoinPath(Core::IO::GetTempLocation(),
                                                                                    Core::Utils::GetCurrentUser()))) +
                         "\n";
    Log::LogInfo(QString("Application usage help requested by user. Help message provided: %1").arg(help));
    Core::Utils::ConsoleWriter::Message(help, false);
    return static_cast<int>(Core::ReturnCode::Success);
}

bool InstallExecutorNoInstallerMode::Remove(const QString& name, const QString& path)
{
    SelfRemoval removal(*variables, Core::Utils::ApplicationStartupPath());
    return removal.Remove(name, path);
}

int InstallExecutorNoInstallerMode::RunSelfRemoveMode()
{
    const QMultiMap<QString, QString>& properties = parser->GetAdditionalParameters();
    QMultiMap<QString, QString> locations;
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        if (!SelfRemover::IsDataBaseToCheck(property.key())) {
            locations.insert(property.key(), property.value());
        }
    }
    if (locations.isEmpty()) {
        return static_cast<int>(Core::ReturnCode::Success);
    }
    constexpr int error = static_cast<int>(Core::ReturnCode::Error);
    std::unique_ptr<DataModel::InstallerManifest> manifest;
    try {
        manifest = ManifestLoader::FromFileChecked<DataModel::InstallerManifest>(
            Core::IO::JoinPath(Core::Utils::ApplicationStartupPath(), Core::installerManifestFileName));
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> The installer's own manifest cannot be read (%1): "
                                "nothing is removed.")
                            .arg(exception.GetReason()));
        return error;
    }
    const QString installerId = manifest->GetId();
    // The database to check, and with it the lock, must be one the signed
    // manifests give: the lock every installer over that state takes.
    variables->SetVariable(Core::payloadVariableName, Core::Utils::ApplicationStartupPath());
    variables->SetVariable(Core::installerLocationVariableName, Core::Utils::ApplicationStartupPath());
    const SignedStateLocations signedLocations(*manifest, *variables);
    const QString database = properties.value(SelfRemover::databaseToCheckKey);
    const QString stateFolder = signedLocations.StateFolderOf(database);
    if (stateFolder.isEmpty()) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> Nothing is removed: the cache database '%1' is none "
                                "that this installer's back end keeps%2.")
                            .arg(database, signedLocations.Error().isEmpty() ? QString()
                                                                             : " (" + signedLocations.Error() + ")"));
        return error;
    }
    // The removal takes that folder last, after its mark: without it nothing
    // was installed here, or a removal is complete. (The lock is not made
    // there for nothing.)
    if (!QFileInfo(stateFolder).isDir() || QFileInfo(stateFolder).isSymLink()) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> Nothing is removed: the back end's folder '%1' does not "
                                "exist, so nothing is installed here.")
                            .arg(stateFolder));
        return error;
    }
    // The installer that started this copy holds the lock until it ends;
    // one that holds it longer, or any other installer, is at work.
    Core::Utils::ApplicationInstance::PlaceInstallerLock(stateFolder);
    Core::Utils::SingleInstance& lock = Core::Utils::ApplicationInstance::InstallerInstance();
    bool locked = lock.EnsureSingle();
    if (!locked) {
        Log::LogInfo(QString("<InstallExecutorSelfRemove> Waiting for the installer's lock, at most %1 ms.")
                         .arg(lockWait.count()));
        locked = lock.EnsureSingleWithin(lockWait);
    }
    if (!locked || !lock.IsHeld()) {
        Log::LogWarning("<InstallExecutorSelfRemove> The installer's lock is held by another installer (or cannot be "
                        "taken): nothing is removed.");
        return error;
    }
    SelfRemovalCheck check(Core::Utils::ApplicationStartupPath(), installerId,
                           QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    check.UseSignedLocations(signedLocations.InstallerCaches(), signedLocations.InstancesFolders(),
                             signedLocations.BackEndFolders(), stateFolder, signedLocations.DatabaseNameIn(stateFolder));
    if (const QString refusal = check.Refusal(properties); !refusal.isEmpty()) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> Nothing is removed: %1.").arg(refusal));
        return error;
    }
    // Every location it is handed is checked before anything is written:
    // a copy handed nothing it may take writes not even its mark.
    bool anyAccepted = false;
    for (auto location = locations.cbegin(); location != locations.cend() && !anyAccepted; ++location) {
        anyAccepted = check.LocationRefusal(location.key(), location.value(), database).isEmpty();
    }
    if (!anyAccepted) {
        for (auto location = locations.cbegin(); location != locations.cend(); ++location) {
            Log::LogWarning(QString("<InstallExecutorSelfRemove> '%1': '%2' stays: %3.")
                                .arg(location.key(), location.value(),
                                     check.LocationRefusal(location.key(), location.value(), database)));
        }
        Log::LogWarning("<InstallExecutorSelfRemove> Nothing is removed: no location handed in is the installer's.");
        return error;
    }
    // Before anything goes, the mark that this removal began; it goes last,
    // so a removal cut short anywhere is finished by the next run.
    QString markError;
    const QString installerFolder = properties.value("installerLocation", properties.value("workingDirectory"));
    if (!WriteSelfRemovalMark(installerId, installerFolder, database, markError)) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> The removal goes on unmarked: %1.").arg(markError));
    }
    bool removedAll = true;
    // In name order, which puts the working copy this process runs from
    // last; every location is tried, whatever happened to the one before.
    for (auto location = locations.cbegin(); location != locations.cend(); ++location) {
        if (const QString refusal = check.LocationRefusal(location.key(), location.value(), database);
            !refusal.isEmpty()) {
            Log::LogWarning(QString("<InstallExecutorSelfRemove> '%1': '%2' stays: %3.")
                                .arg(location.key(), location.value(), refusal));
            removedAll = false;
            continue;
        }
        removedAll = Remove(location.key(), location.value()) && removedAll;
    }
    // Once the database is gone (this removal or one it finishes took it),
    // before the mark goes: a removal cut short here still has its mark, and
    // the next run's lock makes the folder again for the removal it finishes.
    if (!QFileInfo::exists(database) && !QFileInfo(database).isSymLink() &&
        QDir::cleanPath(QFileInfo(database).absolutePath()) == stateFolder) {
        RemoveStateFolder(database, stateFolder, signedLocations.RunFolders());
    }
    if (!RemoveSelfRemovalMark(installerId, markError)) {
        Log::LogWarning(QString("<InstallExecutorSelfRemove> %1.").arg(markError));
        removedAll = false;
    }
    return static_cast<int>(removedAll ? Core::ReturnCode::Success : Core::ReturnCode::Error);
}

void InstallExecutorNoInstallerMode::RemoveStateFolder(const QString& database, const QString& folder,
                                                       const QStringList& runFolders)
{
    // The database went with this removal: the locks beside it guard
    // nothing any more. The installer's loses its name while this copy still
    // holds it (until it ends); the back end's is left by runs that are all
    // over (each ran under the installer's lock this copy holds). Then the
    // folder goes when empty, with the empty folders above it, by the
    // removal of a location gone.
    const QString backEndLock = Core::IO::JoinPath(folder, Core::stowkeeperLockFileName);
    if (QFileInfo(backEndLock).isFile() && !QFileInfo(backEndLock).isSymLink() && QFile::remove(backEndLock)) {
        Log::LogInfo(QString("<InstallExecutorSelfRemove> Removed the back end's lock file '%1'.").arg(backEndLock));
    }
    Core::Utils::ApplicationInstance::InstallerInstance().RemoveLockFile();
    // The folders the runs made and emptied again (the back end's scratch
    // folder beside the database, the caches of downloads and packages) go
    // when nothing is left in them; one holding anything stays. The folder
    // that holds the database's folder stays, and all above it: nothing
    // tells whether a run made it or it was there before.
    SelfRemoval removal(*variables, Core::Utils::ApplicationStartupPath());
    removal.KeepFrom(QFileInfo(folder).absolutePath());
    removal.RemoveEmptyFolder(Core::IO::JoinPath(folder, QStringLiteral("stowkeeper-scratch")));
    for (const QString& runFolder : runFolders) {
        removal.RemoveEmptyFolder(runFolder);
    }
    removal.Remove("stowkeeperDataBaseLocation", database);
}

int InstallExecutorNoInstallerMode::RunDetectDisplayMode()
{
    Log::LogInfo("Run display detection");
    ReplaceByWidgetsApplication();
    if (!WindowMode().HasScreen()) {
        throw Core::CoreException("No GUI available");
    }
    Log::LogInfo("Display detection succeed");
    return static_cast<int>(Core::ReturnCode::Success);
}

int InstallExecutorNoInstallerMode::RunDetectHardwareAccelerationMode()
{
    Log::LogInfo("Run hardware acceleration detection");
    Core::Utils::QtMessageHandler::SetExitOnCritical(true);
    ReplaceByWidgetsApplication();
    return static_cast<int>(WindowMode().LoadTestWindow() ? Core::ReturnCode::Success : Core::ReturnCode::Error);
}

} // namespace ZolvaInstaller::InstallClient

#include "installer/install_executor_silent.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/utils/console_writer.h"
#include "datamodel/display/display.h"
#include "datamodel/manifest.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/product_ui_model.h"
#include "installer/console_print.h"
#include "installer/download_cache_request.h"
#include "installer/user_visible_strings.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace ZolvaInstaller::InstallClient {

using Core::InstallMode;
using Core::Log;
using Core::Utils::ConsoleWriter;
using PreRequisiteManager::PreRequisiteResult;
using Strings = InstallerStrings;

namespace {

constexpr int success = static_cast<int>(Core::ReturnCode::Success);
constexpr int failure = static_cast<int>(Core::ReturnCode::Error);
constexpr int cancel = static_cast<int>(Core::ReturnCode::Cancel);
constexpr int invalidCommandLine = static_cast<int>(Core::ReturnCode::InvalidCommandLine);

} // namespace

InstallExecutorSilent::InstallExecutorSilent(std::unique_ptr<Parser> parser, int argc, char** argv)
    : InstallExecutor(std::move(parser), argc, argv)
{
    CreateCoreApplication();
}

InstallExecutorSilent::~InstallExecutorSilent() = default;

int InstallExecutorSilent::Run()
{
    connect(this, &InstallExecutor::InstallationCompleted, this, &InstallExecutorSilent::FinalizeInstallation,
            Qt::QueuedConnection);

    if (parser->IsSet(Parser::InstallAction)) {
        installMode = parser->ParseAction(parser->GetValue(Parser::InstallAction));
    }
    if (installMode == InstallMode::None) {
        installMode = InstallMode::Install;
        Log::LogWarning("<Installer> Install mode is not set or incorrect. Set mode to 'install'");
    }
    if (parser->IsSet(Parser::ZolvaSWImprovementProgramConsent)) {
        switch (parser->ParseYesNoParameterValue(parser->GetValue(Parser::ZolvaSWImprovementProgramConsent))) {
        case Core::CommandLine::YesNoParameter::Yes:
            installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
            break;
        case Core::CommandLine::YesNoParameter::No:
            installer->SetYopaConsentStatus(YopaConsentStatus::No);
            break;
        case Core::CommandLine::YesNoParameter::None:
            break;
        }
    }
    installer->SetConsoleMode(true);

    if (const int loaded = LoadConfigurationManifests(); loaded != success) {
        return loaded;
    }

    if (installMode == InstallMode::Install &&
        (!parser->IsSet(Parser::Eula) ||
         parser->ParseEulaAcceptance(parser->GetValue(Parser::Eula)) != Core::CommandLine::EulaAcceptCode::Accept)) {
        Print(Strings::SilentErrorDescriptionEULANotAccepted);
        return invalidCommandLine;
    }

    const QString requested = parser->GetValue(Parser::DownloadCache);
    QString current;
    switch (RequestDownloadCache(*installer, requested, current)) {
    case DownloadCacheRequest::Changed:
        Print(Strings::SilentMessageDownloadCacheLocationChanged, requested);
        break;
    case DownloadCacheRequest::Locked:
        Print(Strings::SilentMessageDownloadCacheLocationIsLocked, requested, current);
        break;
    case DownloadCacheRequest::Unchanged:
        break;
    }

    if (parser->IsSet(Parser::PackagePath)) {
        const QString path = parser->GetValue(Parser::PackagePath);
        Log::LogInfo(QString("Package path is set. Loading package from '%1'").arg(path));
        try {
            installer->LoadPackage(path);
        } catch (const Core::CoreException& exception) {
            Log::LogError(QString("<Installer> The package '%1' was not loaded: %2").arg(path, exception.GetReason()));
            Print(Strings::SilentMessageFailLoadPackage, path);
            return failure;
        }
    }
    Log::LogInfo("Load installer cache");
    installer->LoadInstallerCache();

    QString productId = parser->GetValue(Parser::ProductId);
    QString version = parser->GetValue(Parser::ProductVersion);
    QString language = parser->GetValue(Parser::ProductLanguage);
    if (productId.isEmpty()) {
        installer->GetActiveProductFromDownloadConfig(productId, version, language);
    }
    if (productId.isEmpty()) {
        Print(Strings::SilentErrorDescriptionProductIDIsNotSet);
        return invalidCommandLine;
    }

    if (version.isEmpty() && (installMode == InstallMode::Modify || installMode == InstallMode::Repair ||
                              installMode == InstallMode::Remove || installMode == InstallMode::Update)) {
        QList<Core::Version> versions;
        for (const std::shared_ptr<ProductUIModel>& product : installer->GetInstalledProducts()) {
            const Index index = product->GetIndex();
            if (std::get<0>(index) == productId && !versions.contains(std::get<1>(index))) {
                versions << std::get<1>(index);
            }
        }
        if (versions.size() == 1) {
            version = versions.first().ToString();
            Log::LogInfo(QString("A unique version of the product has been found %1, continuing with it").arg(version));
        } else if (versions.size() > 1) {
            Print(Strings::SilentMessageFailAmbiguousVersions, QString::number(versions.size()));
            for (const Core::Version& installed : versions) {
                ConsoleWriter::Message(QString("        %1").arg(installed.ToString()), true);
            }
            return failure;
        }
    }

    Log::LogInfo("Setting active product.");
    const int set = installer->SetActiveProduct(productId, version, language, installMode);
    const QString objectId = DataModel::Manifest::GenerateObjectId(productId, version, language);
    switch (set) {
    case 0:
        break;
    case 1:
        Print(Strings::SilentErrorDescriptionActiveProductAlreadyInstalled, objectId);
        return failure;
    case 2:
        switch (installMode) {
        case InstallMode::Modify:
            Print(Strings::SilentErrorDescriptionActiveProductIsNotInstalledModify, objectId);
            break;
        case InstallMode::Repair:
            Print(Strings::SilentErrorDescriptionActiveProductIsNotInstalledRepair, objectId);
            break;
        case InstallMode::Remove:
            Print(Strings::SilentErrorDescriptionActiveProductIsNotInstalledRemove, objectId);
            break;
        case InstallMode::Update:
            Print(Strings::SilentErrorDescriptionActiveProductIsNotInstalledUpdate, objectId);
            break;
        default:
            break;
        }
        return failure;
    case 3:
        Print(Strings::SilentErrorDescriptionActiveProductIsNotFound, objectId);
        return failure;
    case 4:
        Print(Strings::SilentErrorDescriptionActiveProductRequestedActionIsNotSupported, objectId);
        return failure;
    default:
        // Only the answers above exist; anything else cannot be acted on.
        Log::LogError(QString("<Installer> Unknown answer %1 when setting the active product.").arg(set));
        return failure;
    }

    IInstaller* facade = installer.get();
    connect(facade, &IInstaller::PrerequisitesChecked, this, &InstallExecutorSilent::CheckPrerequisitesResponse);
    connect(facade, &IInstaller::LoadProductUnifiedPackagesComplete, this,
            &InstallExecutorSilent::LoadProductUnifiedPackagesComplete);
    connect(facade, &IInstaller::installationCompleted, this, &InstallExecutorSilent::ProceedInstallationCompleteEvent);
    connect(facade, &IInstaller::connectionFailed, this, &InstallExecutorSilent::ConnectionError);
    connect(facade, &IInstaller::PayloadDownloadFailed, this, &InstallExecutorSilent::PayloadDownloadFailed);
    connect(facade, &IInstaller::CheckOfProductUpdateFinished, this, &InstallExecutorSilent::ProductUpdatesChecked);
    // Noted in the emitting thread at once: the end of the run looks at the
    // flag and must not miss a sending that finished just before it.
    connect(
        facade, &IInstaller::StatisticsSendingFinished, this,
        [this] {
            Log::LogInfo("Application silent : processing statistics is finished");
            statisticsFinished.store(true);
        },
        Qt::DirectConnection);

    installer->LoadProductUnifiedPackages();
    QCoreApplication::exec();

    if (returnCode == success) {
        Print(installMode == InstallMode::Update   ? Strings::SilentMessageInstallUpdateSuccessfullyStarted
              : installMode == InstallMode::Remove ? Strings::SilentMessageUninstallationSuccessfullyCompleted
                                                   : Strings::SilentMessageInstallationSuccessfullyCompleted);
    } else if (returnCode == cancel) {
        if (installMode == InstallMode::Update) {
            Print(Strings::SilentMessageNoUpdatesFound);
        }
    } else {
        Print(Strings::SilentMessageCompletedWithCode, QString::number(returnCode));
    }
    return returnCode;
}

void InstallExecutorSilent::Complete(int code)
{
    if (completed) {
        return;
    }
    completed = true;
    awaitingRollback = false;
    returnCode = code;
    emit InstallationCompleted();
}

void InstallExecutorSilent::FailDuringInstallation()
{
    if (completed || awaitingRollback) {
        return;
    }
    returnCode = failure;
    installer->SendStatistics(ExecutionStatus::Cancel);
    // What ran already is undone before the run ends; the facade reports the
    // end of the rollback as the end of the installation.
    awaitingRollback = true;
    installer->StartRollback();
}

void InstallExecutorSilent::LoadProductUnifiedPackagesComplete(bool ok)
{
    Log::LogInfo("Load product unified packages completed.");
    if (!ok) {
        Print(Strings::SilentMessageFailLoadPackages);
        Complete(failure);
        return;
    }
    if (!CheckActiveProductPrerequsites()) {
        return;
    }
    if ((installMode == InstallMode::Install || installMode == InstallMode::Modify) && !SetComponentsToInstall()) {
        Print(Strings::SilentMessageFailSelectComponents);
        Complete(invalidCommandLine);
        return;
    }
    ProcessCustomProperties();

    if (installMode == InstallMode::Install && parser->IsSet(Parser::InstallDir)) {
        connect(installer.get(), &IInstaller::InstallationLocationProcessed, this,
                &InstallExecutorSilent::InstallationLocationProcessed,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        installer->SetInstallationLocation(parser->GetValue(Parser::InstallDir));
        return;
    }
    if (installMode == InstallMode::Update) {
        Print(Strings::SilentMessageCheckUpdateStarted);
        installer->StartProductUpdateCheck();
    } else if (installMode == InstallMode::Download) {
        if (parser->IsSet(Parser::DownloadDir)) {
            const QString folder = parser->GetValue(Parser::DownloadDir);
            Log::LogInfo(QString("Setting download directory to '%1'").arg(folder));
            installer->SetDownloadLocation(folder);
        }
        installer->StartInstallation();
    } else {
        installer->CheckPrerequisitesAfterComponentSelection();
    }
    returnCode = success;
}

void InstallExecutorSilent::InstallationLocationProcessed(SetLocationStatus status, const QString& currentLocation,
                                                          const QString& requestedPath,
                                                          const QString& restrictedSymbolsMessage,
                                                          MetaVariables::MetaVariablesManager* metaVariables)
{
    switch (status) {
    case SetLocationStatus::Changed:
        installer->CheckPrerequisitesAfterComponentSelection();
        returnCode = success;
        return;
    case SetLocationStatus::Skipped:
    case SetLocationStatus::FailedInternalError:
        Print(Strings::SilentMessageFailSetInstallationDirectoryInternalError, requestedPath);
        break;
    case SetLocationStatus::FailedDirectoryLocked: {
        const QString product =
            metaVariables ? metaVariables->GetValue(Core::productLockDirectoryVariableName).toString() : QString();
        if (product.isEmpty()) {
            Print(Strings::SilentMessageFailSetInstallationDirectoryLockedGeneral, requestedPath, currentLocation);
        } else {
            Print(Strings::SilentMessageFailSetInstallationDirectoryLockedByProduct, requestedPath, currentLocation,
                  product);
        }
        break;
    }
    case SetLocationStatus::FailedInsufficientPermissions:
        Print(Strings::SilentMessageFailSetInstallationDirectoryInsufficientPermissions, requestedPath);
        break;
    case SetLocationStatus::FailedNoDirectory:
        Print(Strings::SilentMessageFailSetInstallationDirectoryNoDirectory, requestedPath);
        break;
    case SetLocationStatus::NotAllowedSymbolsInPath:
        Print(Strings::SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath, requestedPath,
              restrictedSymbolsMessage);
        break;
    case SetLocationStatus::FailedDirectoryOccupied:
        Print(Strings::SilentMessageFailSetInstallationDirectoryOccupiedByInstance, requestedPath);
        break;
    }
    Complete(failure);
}

void InstallExecutorSilent::CheckPrerequisitesResponse(DataModel::PreRequisiteSequence sequence)
{
    if (completed || awaitingRollback) {
        return;
    }
    if (sequence == DataModel::PreRequisiteSequence::afterComponentSelection) {
        if (CheckPrerequsites()) {
            installer->CheckPrerequisitesBeforeInstall();
        }
    } else if (sequence == DataModel::PreRequisiteSequence::beforeInstall) {
        if (CheckPrerequsites()) {
            Print(Strings::SilentMessageStartInstallation);
            installer->StartInstallation();
        }
    }
}

bool InstallExecutorSilent::CheckActiveProductPrerequsites()
{
    return StopOnCriticalPrerequisites(
        installer->GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType::critical),
        installer->GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType::warning));
}

bool InstallExecutorSilent::CheckPrerequsites()
{
    return StopOnCriticalPrerequisites(installer->GetCriticalPrerequisites(), installer->GetWarningPrerequisites());
}

bool InstallExecutorSilent::StopOnCriticalPrerequisites(const QList<PreRequisiteResult>& critical,
                                                        const QList<PreRequisiteResult>& warnings)
{
    if (critical.isEmpty()) {
        if (!warnings.isEmpty()) {
            PrintPrerequsitesToConsole(warnings);
        }
        return true;
    }
    PrintPrerequsitesToConsole(critical);
    Print(Strings::SilentMessageFailPrerequisites);
    installer->SendStatistics(ExecutionStatus::Cancel);
    Complete(failure);
    return false;
}

void InstallExecutorSilent::PrintPrerequsitesToConsole(const QList<PreRequisiteResult>& results)
{
    for (const PreRequisiteResult& result : PreRequisiteManager::RemoveDuplicatedPrerequisiteMessages(results)) {
        if (!result.GetTitle().isEmpty()) {
            ConsoleWriter::Message(result.GetTitle(), true);
        }
        if (!result.GetDescription().isEmpty()) {
            ConsoleWriter::Message(result.GetDescription(), true);
        }
    }
}

void InstallExecutorSilent::ProceedInstallationCompleteEvent(ExecutionStatus status)
{
    if (awaitingRollback) {
        Log::LogInfo("<Installer> The installation ended after a download failure.");
        Complete(failure);
        return;
    }
    if (completed) {
        return;
    }
    if (status != ExecutionStatus::Success && status != ExecutionStatus::SuccessWithFail) {
        Complete(failure);
        return;
    }
    returnCode = success;
    if (installMode == InstallMode::Update) {
        QStringList arguments = parser->GetUpdateModeParametersList();
        if (!parser->IsSet(Parser::Eula)) {
            arguments << QString("--%1").arg(Parser::Eula) << QStringLiteral("accept");
            Log::LogInfo("Fill update acceptance");
        }
        Log::LogInfo("Installer: silent mode: Begin product update");
        // The update runs in the bootstrapper: one that cannot be started
        // has updated nothing.
        if (installer->InstallProductUpdate(arguments, false) != ExecutionStatus::Success) {
            Log::LogError("Installer: silent mode: the product update could not be started.");
            Complete(failure);
            return;
        }
    } else if (installMode == InstallMode::Install) {
        Print(Strings::SilentMessageInstalledLocation,
              QDir::toNativeSeparators(installer->GetActiveProductInstallationLocation()));
    }
    Complete(success);
}

void InstallExecutorSilent::ConnectionError()
{
    if (completed || awaitingRollback) {
        return;
    }
    Print(Strings::SilentMessageConnectionError);
    FailDuringInstallation();
}

void InstallExecutorSilent::PayloadDownloadFailed(const QString& text)
{
    if (completed || awaitingRollback) {
        return;
    }
    Print(Strings::CLIRetryDownloadConfirmationText);
    ConsoleWriter::Message(text, true);
    FailDuringInstallation();
}

void InstallExecutorSilent::ProductUpdatesChecked(ExecutionStatus status, QMap<Index, DataModel::Display> updates)
{
    if (completed) {
        return;
    }
    if (status != ExecutionStatus::Success) {
        Print(Strings::SilentMessageCheckUpdateFailed);
        Complete(failure);
        return;
    }
    const std::unique_ptr<ProductUIModel> active = installer->GetActiveProductModel();
    if (!active || !updates.contains(active->GetIndex())) {
        Complete(cancel);
        return;
    }
    Print(Strings::SilentMessageDownloadUpdate);
    installer->StartProductUpdateDownload(active->GetIndex());
}

void InstallExecutorSilent::FinalizeInstallation()
{
    Log::LogInfo("Finalize Installation");
    if (returnCode == failure) {
        for (const QString& error : installer->GetUserInterfaceErrors()) {
            ConsoleWriter::Message(error, true);
        }
        ConsoleWriter::Message(installer->GetUserInterfaceErrorsSupportMessage(true), true);
    } else {
        const QString logPath = Log::GetLogFilePath(false);
        if (!logPath.isEmpty()) {
            ConsoleWriter::Message(
                QString("Log files: %1").arg(QDir::toNativeSeparators(QFileInfo(logPath).absolutePath())), true);
        }
    }
    if (statisticsFinished.load()) {
        QCoreApplication::quit();
    } else {
        connect(installer.get(), &IInstaller::StatisticsSendingFinished, QCoreApplication::instance(),
                &QCoreApplication::quit,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // A sending that finished between the look and the connection.
        if (statisticsFinished.load()) {
            QCoreApplication::quit();
        }
    }
    QTimer::singleShot(statisticsWaitMs, this, [] {
        Log::LogInfo("Statistics wait timeout expired");
        QCoreApplication::quit();
    });
}

} // namespace ZolvaInstaller::InstallClient

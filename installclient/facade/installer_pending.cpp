// Operations whose behaviour is not built yet. Each one that is called
// directly throws Core::InvalidOperationException naming itself; the slots
// and the reactions the event loop delivers log that text as an error
// instead, because nothing may throw out of a queued call.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/version_range.h"
#include "datamodel/payload/check_sum.h"
#include "installclient/package/self_remover.h"

namespace ZolvaInstaller::InstallClient {

namespace {

QString NotYetAvailable(const char* operation)
{
    return QString("<Installer>: %1 is not available yet.").arg(QLatin1String(operation));
}

[[noreturn]] void ThrowNotYetAvailable(const char* operation)
{
    throw Core::InvalidOperationException(NotYetAvailable(operation));
}

void LogNotYetAvailable(const char* operation)
{
    Core::Log::LogError(NotYetAvailable(operation));
}

} // namespace

std::unique_ptr<ProductUIModel> Installer::CreateProductModel(Product*, bool) const
{
    ThrowNotYetAvailable("CreateProductModel");
}

void Installer::LoadProductUnifiedPackages()
{
    ThrowNotYetAvailable("LoadProductUnifiedPackages");
}

void Installer::StartProductUpdateCheck()
{
    ThrowNotYetAvailable("StartProductUpdateCheck");
}

void Installer::StopProductUpdateCheck()
{
    ThrowNotYetAvailable("StopProductUpdateCheck");
}

bool Installer::GetProductUpdateCheckInProgress()
{
    ThrowNotYetAvailable("GetProductUpdateCheckInProgress");
}

void Installer::StartProductUpdateDownload(const Index&)
{
    ThrowNotYetAvailable("StartProductUpdateDownload");
}

ExecutionStatus Installer::InstallProductUpdate(QStringList, bool)
{
    ThrowNotYetAvailable("InstallProductUpdate");
}

void Installer::StopProductUpdate()
{
    ThrowNotYetAvailable("StopProductUpdate");
}

void Installer::ResumeProductUpdate()
{
    ThrowNotYetAvailable("ResumeProductUpdate");
}

qint64 Installer::GetDownloadTotalSizeEstimationInBytes() const
{
    ThrowNotYetAvailable("GetDownloadTotalSizeEstimationInBytes");
}

qint64 Installer::GetInstallationSizeInBytes() const
{
    ThrowNotYetAvailable("GetInstallationSizeInBytes");
}




std::unique_ptr<ProductUIModel> Installer::GetActiveProductModel() const
{
    ThrowNotYetAvailable("GetActiveProductModel");
}

void Installer::SetActiveProductFromModel(ProductUIModel*, Core::InstallMode)
{
    ThrowNotYetAvailable("SetActiveProductFromModel");
}

int Installer::SetActiveProduct(const QString&, const QString&, const QString&)
{
    ThrowNotYetAvailable("SetActiveProduct");
}

int Installer::SetActiveProduct(const QString&, const QString&, const QString&, Core::InstallMode)
{
    ThrowNotYetAvailable("SetActiveProduct");
}

void Installer::ClearActiveProduct()
{
    ThrowNotYetAvailable("ClearActiveProduct");
}

void Installer::GetActiveProductFromDownloadConfig(QString&, QString&, QString&)
{
    ThrowNotYetAvailable("GetActiveProductFromDownloadConfig");
}

QString Installer::GetActiveProductInstallationLocation() const
{
    ThrowNotYetAvailable("GetActiveProductInstallationLocation");
}

QString Installer::GetActiveProductRestrictedSymbols() const
{
    ThrowNotYetAvailable("GetActiveProductRestrictedSymbols");
}

QString Installer::GetActiveProductDownloadLocation() const
{
    ThrowNotYetAvailable("GetActiveProductDownloadLocation");
}

void Installer::SetInstallationLocation(const QString&)
{
    ThrowNotYetAvailable("SetInstallationLocation");
}

bool Installer::IsInstallationDirectoryLocked() const
{
    ThrowNotYetAvailable("IsInstallationDirectoryLocked");
}

void Installer::SelectComponent(const Index&, const QList<Index>&)
{
    ThrowNotYetAvailable("SelectComponent");
}

void Installer::SelectAllComponents(bool)
{
    ThrowNotYetAvailable("SelectAllComponents");
}

bool Installer::SelectComponentsByList(const QList<QString>&, QList<QString>&)
{
    ThrowNotYetAvailable("SelectComponentsByList");
}

bool Installer::AddComponentsByList(const QList<QString>&, QList<QString>&)
{
    ThrowNotYetAvailable("AddComponentsByList");
}

void Installer::DeselectComponent(const Index&)
{
    ThrowNotYetAvailable("DeselectComponent");
}

void Installer::TryToDeselectComponent(const Index&, const QList<Index>&)
{
    ThrowNotYetAvailable("TryToDeselectComponent");
}

QString Installer::GetDownloadLocation() const
{
    ThrowNotYetAvailable("GetDownloadLocation");
}

void Installer::SetDownloadLocation(const QString&)
{
    ThrowNotYetAvailable("SetDownloadLocation");
}

bool Installer::SetDownloadCacheLocation(const QString&)
{
    ThrowNotYetAvailable("SetDownloadCacheLocation");
}



QList<ComponentBaseInfo> Installer::GetProductsBaseInfo() const
{
    ThrowNotYetAvailable("GetProductsBaseInfo");
}

QList<QString> Installer::GetInstancesIds() const
{
    ThrowNotYetAvailable("GetInstancesIds");
}

QList<ComponentBaseInfo> Installer::GetComponentsBaseInfo() const
{
    ThrowNotYetAvailable("GetComponentsBaseInfo");
}

QList<ComponentBaseInfo> Installer::GetComponentsBaseInfoTree() const
{
    ThrowNotYetAvailable("GetComponentsBaseInfoTree");
}



void Installer::CheckPrerequisites(DataModel::PreRequisiteSequence)
{
    ThrowNotYetAvailable("CheckPrerequisites");
}

void Installer::CheckPrerequisitesAfterComponentSelection()
{
    ThrowNotYetAvailable("CheckPrerequisitesAfterComponentSelection");
}

void Installer::CheckPrerequisitesBeforeInstall()
{
    ThrowNotYetAvailable("CheckPrerequisitesBeforeInstall");
}

void Installer::CheckPrerequisitesAfterLoading()
{
    ThrowNotYetAvailable("CheckPrerequisitesAfterLoading");
}

void Installer::StartRollback()
{
    ThrowNotYetAvailable("StartRollback");
}

void Installer::CheckInternetConnection(const QString&)
{
    ThrowNotYetAvailable("CheckInternetConnection");
}

bool Installer::ReturnInternetConnectionCheckResult(const QString&, int)
{
    ThrowNotYetAvailable("ReturnInternetConnectionCheckResult");
}

const QList<PreRequisiteManager::PreRequisiteResult>& Installer::GetCriticalPrerequisites() const
{
    ThrowNotYetAvailable("GetCriticalPrerequisites");
}

const QList<PreRequisiteManager::PreRequisiteResult>& Installer::GetWarningPrerequisites() const
{
    ThrowNotYetAvailable("GetWarningPrerequisites");
}

const QList<PreRequisiteManager::PreRequisiteResult>& Installer::GetWarningRetryPrerequisites() const
{
    ThrowNotYetAvailable("GetWarningRetryPrerequisites");
}

QList<PreRequisiteManager::PreRequisiteResult>
Installer::GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType) const
{
    ThrowNotYetAvailable("GetPrerequisitesForActiveProduct");
}

QList<PreRequisiteManager::PreRequisiteResult> Installer::GetPrerequisitesForSequence(DataModel::PreRequisiteSequence,
                                                                                      DataModel::PreRequisiteType) const
{
    ThrowNotYetAvailable("GetPrerequisitesForSequence");
}

QList<std::shared_ptr<ProductUIModel>> Installer::GetInstalledProducts() const
{
    ThrowNotYetAvailable("GetInstalledProducts");
}

QString Installer::GetProductLocation(ProductUIModel*) const
{
    ThrowNotYetAvailable("GetProductLocation");
}

bool Installer::IsActiveProductSet() const
{
    ThrowNotYetAvailable("IsActiveProductSet");
}

QString Installer::GetUserLogFileLocation(const Index&) const
{
    ThrowNotYetAvailable("GetUserLogFileLocation");
}

bool Installer::IsComponentInstalled(ComponentUIModel*) const
{
    ThrowNotYetAvailable("IsComponentInstalled");
}

bool Installer::IsComponentSelected(ComponentUIModel*) const
{
    ThrowNotYetAvailable("IsComponentSelected");
}

bool Installer::IsTopLevelVisibleComponent(ComponentUIModel*, const QList<DataModel::DependencyType>&) const
{
    ThrowNotYetAvailable("IsTopLevelVisibleComponent");
}

bool Installer::IsComponentDisabled(ComponentUIModel*) const
{
    ThrowNotYetAvailable("IsComponentDisabled");
}

QString Installer::GetComponentDisabledReasonBrief(ComponentUIModel*) const
{
    ThrowNotYetAvailable("GetComponentDisabledReasonBrief");
}

QString Installer::GetComponentDisabledReasonFull(ComponentUIModel*) const
{
    ThrowNotYetAvailable("GetComponentDisabledReasonFull");
}

QMap<Index, std::pair<qint64, qint64>> Installer::FetchComponentInclusiveSizes() const
{
    ThrowNotYetAvailable("FetchComponentInclusiveSizes");
}

QStringList Installer::GetUpgradedVersions(const Index&) const
{
    ThrowNotYetAvailable("GetUpgradedVersions");
}

void Installer::SetConsoleMode(bool)
{
    ThrowNotYetAvailable("SetConsoleMode");
}

void Installer::SetIgnoreErrors(bool)
{
    ThrowNotYetAvailable("SetIgnoreErrors");
}

void Installer::SetInstallerMode(Core::InstallMode)
{
    ThrowNotYetAvailable("SetInstallerMode");
}

void Installer::LoadPackage(const QString&)
{
    ThrowNotYetAvailable("LoadPackage");
}

void Installer::Reload()
{
    ThrowNotYetAvailable("Reload");
}



QList<DataModel::IDEType> Installer::GetAvailableIDETypes() const
{
    ThrowNotYetAvailable("GetAvailableIDETypes");
}

QString Installer::GetIDEName(DataModel::IDEType) const
{
    ThrowNotYetAvailable("GetIDEName");
}

QString Installer::GetVisualStudioName(const QString&) const
{
    ThrowNotYetAvailable("GetVisualStudioName");
}

QString Installer::GetVisualStudioBuildToolsName(const QString&) const
{
    ThrowNotYetAvailable("GetVisualStudioBuildToolsName");
}

QList<Core::Version> Installer::GetCompleteVisualStudioVersions() const
{
    ThrowNotYetAvailable("GetCompleteVisualStudioVersions");
}

QList<Core::Version> Installer::GetIncompleteVisualStudioVersions() const
{
    ThrowNotYetAvailable("GetIncompleteVisualStudioVersions");
}

QList<Core::Version> Installer::GetMissingVisualStudioVersions() const
{
    ThrowNotYetAvailable("GetMissingVisualStudioVersions");
}

bool Installer::IsVisualStudioVersionSelected(const Core::Version&) const
{
    ThrowNotYetAvailable("IsVisualStudioVersionSelected");
}

void Installer::SetVisualStudioVersionSelected(const Core::Version&, bool)
{
    ThrowNotYetAvailable("SetVisualStudioVersionSelected");
}

QList<Core::Version> Installer::GetCompleteVisualStudioBuildToolsVersions() const
{
    ThrowNotYetAvailable("GetCompleteVisualStudioBuildToolsVersions");
}

bool Installer::IsVisualStudioBuildToolsVersionSelected(const Core::Version&) const
{
    ThrowNotYetAvailable("IsVisualStudioBuildToolsVersionSelected");
}

void Installer::SetVisualStudioBuildToolsVersionSelected(const Core::Version&, bool)
{
    ThrowNotYetAvailable("SetVisualStudioBuildToolsVersionSelected");
}

bool Installer::IsEclipseIntegrationModifiable() const
{
    ThrowNotYetAvailable("IsEclipseIntegrationModifiable");
}

QList<Core::VersionRange> Installer::GetSupportedEclipseVersions() const
{
    ThrowNotYetAvailable("GetSupportedEclipseVersions");
}

QString Installer::GetEclipsePath(bool) const
{
    ThrowNotYetAvailable("GetEclipsePath");
}

bool Installer::SetEclipsePath(const QString&)
{
    ThrowNotYetAvailable("SetEclipsePath");
}

DataModel::EclipseSource Installer::GetEclipseSource() const
{
    ThrowNotYetAvailable("GetEclipseSource");
}

void Installer::SetEclipseSource(const DataModel::EclipseSource&)
{
    ThrowNotYetAvailable("SetEclipseSource");
}

bool Installer::IsEmbeddedEclipseAvailable() const
{
    ThrowNotYetAvailable("IsEmbeddedEclipseAvailable");
}

bool Installer::IsCustomEclipseTargetSupported() const
{
    ThrowNotYetAvailable("IsCustomEclipseTargetSupported");
}

bool Installer::IsEmbeddedEclipseTargetSupported() const
{
    ThrowNotYetAvailable("IsEmbeddedEclipseTargetSupported");
}

QList<Core::VersionRange> Installer::GetSupportedXCodeVersions() const
{
    ThrowNotYetAvailable("GetSupportedXCodeVersions");
}

QString Installer::GetXCodePath() const
{
    ThrowNotYetAvailable("GetXCodePath");
}

bool Installer::SetXCodePath(const QString&)
{
    ThrowNotYetAvailable("SetXCodePath");
}

DataModel::XCodeSource Installer::GetXCodeSource() const
{
    ThrowNotYetAvailable("GetXCodeSource");
}

void Installer::SetXCodeSource(const DataModel::XCodeSource&)
{
    ThrowNotYetAvailable("SetXCodeSource");
}

void Installer::CreateUserTechnicalDirectories()
{
    LogNotYetAvailable("CreateUserTechnicalDirectories");
}



void Installer::OpenUserLogFile()
{
    LogNotYetAvailable("OpenUserLogFile");
}

void Installer::CopyRemoveUserLogFiles(ExecutionStatus)
{
    LogNotYetAvailable("CopyRemoveUserLogFiles");
}

void Installer::StartInstallation()
{
    LogNotYetAvailable("StartInstallation");
}

void Installer::ResumeInstallation()
{
    LogNotYetAvailable("ResumeInstallation");
}



SelfRemover Installer::GetSelfRemover()
{
    ThrowNotYetAvailable("GetSelfRemover");
}

void Installer::ProcessSetInstallationLocationResult(const QString&, const QString&, const QString&, SetLocationStatus)
{
    ReleaseWorkerRequest();
    LogNotYetAvailable("ProcessSetInstallationLocationResult");
}

void Installer::ProcessPreRequisitesResults(const PreRequisiteManager::ExecutedPrerequisites&,
                                            DataModel::PreRequisiteSequence)
{
    ReleaseWorkerRequest();
    LogNotYetAvailable("ProcessPreRequisitesResults");
}

void Installer::UpdateComponentsSize()
{
    LogNotYetAvailable("UpdateComponentsSize");
}

void Installer::CalculateSizeFilter()
{
    LogNotYetAvailable("CalculateSizeFilter");
}

} // namespace ZolvaInstaller::InstallClient

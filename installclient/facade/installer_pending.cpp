// Operations whose behaviour is not built yet. Each one that is called
// directly throws Core::InvalidOperationException naming itself; the slots
// and the reactions the event loop delivers log that text as an error
// instead, because nothing may throw out of a queued call.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "core/log/log.h"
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

void Installer::UpdateComponentsSize()
{
    LogNotYetAvailable("UpdateComponentsSize");
}

void Installer::CalculateSizeFilter()
{
    LogNotYetAvailable("CalculateSizeFilter");
}

} // namespace ZolvaInstaller::InstallClient

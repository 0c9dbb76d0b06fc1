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

QStringList Installer::GetUserInterfaceErrors() const
{
    ThrowNotYetAvailable("GetUserInterfaceErrors");
}

QString Installer::GetUserInterfaceErrorsSupportMessage(bool) const
{
    ThrowNotYetAvailable("GetUserInterfaceErrorsSupportMessage");
}

QStringList Installer::GetInstallerIcon() const
{
    ThrowNotYetAvailable("GetInstallerIcon");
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

YopaConsentStatus Installer::GetYopaConsentStatus() const
{
    ThrowNotYetAvailable("GetYopaConsentStatus");
}

void Installer::SetYopaConsentStatus(const YopaConsentStatus&)
{
    ThrowNotYetAvailable("SetYopaConsentStatus");
}

QList<ComponentBaseInfo> Installer::GetProductsBaseInfo() const
{
    ThrowNotYetAvailable("GetProductsBaseInfo");
}

QList<QString> Installer::GetInstancesIds() const
{
    ThrowNotYetAvailable("GetInstancesIds");
}

Proxy* Installer::GetProxy()
{
    ThrowNotYetAvailable("GetProxy");
}

void Installer::SetReplaceUrl(const QString&, const QString&)
{
    ThrowNotYetAvailable("SetReplaceUrl");
}

QList<std::shared_ptr<ProductUIModel>> Installer::GetInstalledProducts() const
{
    ThrowNotYetAvailable("GetInstalledProducts");
}

bool Installer::IsActiveProductSet() const
{
    ThrowNotYetAvailable("IsActiveProductSet");
}

QString Installer::GetUserLogFileLocation(const Index&) const
{
    ThrowNotYetAvailable("GetUserLogFileLocation");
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

bool Installer::SaveEulaAs(const QString&) const
{
    ThrowNotYetAvailable("SaveEulaAs");
}

QString Installer::GetEulaFilename() const
{
    ThrowNotYetAvailable("GetEulaFilename");
}

void Installer::CreateUserTechnicalDirectories()
{
    LogNotYetAvailable("CreateUserTechnicalDirectories");
}

void Installer::SendStatistics(ExecutionStatus)
{
    LogNotYetAvailable("SendStatistics");
}

void Installer::SaveYopaConsentStatusFile()
{
    LogNotYetAvailable("SaveYopaConsentStatusFile");
}

void Installer::OpenUserLogFile()
{
    LogNotYetAvailable("OpenUserLogFile");
}

void Installer::CopyRemoveUserLogFiles(ExecutionStatus)
{
    LogNotYetAvailable("CopyRemoveUserLogFiles");
}

const QString& Installer::GetEULAText()
{
    ThrowNotYetAvailable("GetEULAText");
}

std::pair<QString, int> Installer::GetSplashScreen() const
{
    ThrowNotYetAvailable("GetSplashScreen");
}

SelfRemover Installer::GetSelfRemover()
{
    ThrowNotYetAvailable("GetSelfRemover");
}

} // namespace ZolvaInstaller::InstallClient

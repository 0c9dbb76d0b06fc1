// Operations whose behaviour is not built yet. Each one throws
// Core::InvalidOperationException naming itself.
#include "installclient/facade/installer.h"

#include "core/core_exception.h"
#include "datamodel/payload/check_sum.h"
#include "installclient/package/self_remover.h"

namespace ZolvaInstaller::InstallClient {

namespace {

// Ends every facade call below in the same way: the member passes its own name as a literal,
// ThrowNotYetAvailable builds the message from it, and the exception leaves before anything else
// can run. No facade state is read or changed and the parameters stay unnamed because nothing uses
// them, so these calls need no particular order. Callers have to expect the exception even from
// the const getters and from the members that return a bool or an int.
QString NotYetAvailable(const char* operation)
{
    // The name must be plain Latin-1 text; "Reload" gives "<Installer>: Reload is not available
    // yet."
    return QString("<Installer>: %1 is not available yet.").arg(QLatin1String(operation));
}

// The attribute lets the members with a return type end without a return statement, so this
// function must throw on every path.
[[noreturn]] void ThrowNotYetAvailable(const char* operation)
{
    throw Core::InvalidOperationException(NotYetAvailable(operation));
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
    // Both overloads report the same name, so the message does not tell which one was called.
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

QList<ComponentBaseInfo> Installer::GetProductsBaseInfo() const
{
    ThrowNotYetAvailable("GetProductsBaseInfo");
}

QList<QString> Installer::GetInstancesIds() const
{
    ThrowNotYetAvailable("GetInstancesIds");
}

QList<std::shared_ptr<ProductUIModel>> Installer::GetInstalledProducts() const
{
    ThrowNotYetAvailable("GetInstalledProducts");
}

bool Installer::IsActiveProductSet() const
{
    ThrowNotYetAvailable("IsActiveProductSet");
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

} // namespace ZolvaInstaller::InstallClient

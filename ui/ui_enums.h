#pragma once

#include <QObject>
#include <QString>

// The value sets of the installer window, declared to the namespace's
// meta-object so QML knows them by name.
namespace ZolvaInstaller::InstallClient::UI {
Q_NAMESPACE

// The pages of the installer window's wizard.
enum class InstallerPage {
    Undefined = 0,
    Welcome = 1,
    Components = 2,
    ComponentsForDownloadOnly = 3,
    IdeIntegration = 4,
    ZolvaSIP = 5,
    Install = 6,
    Remove = 7,
    Modify = 8,
    Repair = 9,
    Download = 10,
    Dashboard = 11,
    InstallationFail = 12,
    Prerequisites = 13,
    PrerequisitesAfterLoading = 14,
    Proxy = 15,
    ProductUpdate = 16,
    _InstallerPageCount_ = 17,
};
Q_ENUM_NS(InstallerPage)

// How a step of the wizard takes part in it: navigation passes over None and
// Invisible steps and stops at Disabled and Normal ones.
enum class PageState {
    None = 0,
    Invisible = 1,
    Disabled = 2,
    Normal = 3,
};
Q_ENUM_NS(PageState)

// The page's name for the log; values outside the enumeration read as the
// invalid count value.
QString GetInstallerPageName(InstallerPage page);

} // namespace ZolvaInstaller::InstallClient::UI

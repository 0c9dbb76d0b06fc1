/*
 * Turns a page value into its log text by indexing a table.
 */
#include "ui/ui_enums.h"

#include <QStringList>

namespace ZolvaInstaller::InstallClient::UI {

namespace {

// Each entry's index equals its enumerator's value, so Dashboard = 11 reads index 11; change both
// lists together and keep the invalid-value text last, because out-of-range pages return it.
const QStringList installerPageNames = {
    "Undefined",
    "Welcome",
    "Components",
    "ComponentsForDownloadOnly",
    "IdeIntegration",
    "ZolvaSIP",
    "Install",
    "Remove",
    "Modify",
    "Repair",
    "Download",
    "Dashboard",
    "InstallationFail",
    "Prerequisites",
    "PrerequisitesAfterLoading",
    "Proxy",
    "ProductUpdate",
    "_InstallerPageCount_ (invalid value)",
};

} // namespace

QString GetInstallerPageName(InstallerPage page)
{
    const int value = static_cast<int>(page);
    if (value < 0 || value >= installerPageNames.size()) {
        return installerPageNames.last();
    }
    return installerPageNames.at(value);
}

} // namespace ZolvaInstaller::InstallClient::UI

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Under the failure page: the button that ends the installer and, when the
// action that failed was started from the installed products, the way back
// to them.
FooterBase {
    id: footer

    readonly property alias quitButton: quit
    readonly property alias installedProductsButton: installedProducts
    readonly property bool fromInstalledProducts: installerData.IsActionFromDashboard()

    // Where the product was to go, when it is known (a package that could
    // not be loaded has no location); it cannot be changed any more.
    locationCanChange: false
    showLocation: locationLine.text !== ""

    function init() {
        if (footer.keyboardControlled()) {
            (fromInstalledProducts ? installedProducts : quit).forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return quit
    }
    function lastItemInFocusChain() {
        return fromInstalledProducts ? installedProducts : quit
    }

    Row {
        anchors.centerIn: parent
        spacing: Sizes.minimumMargin

        InstallerTextButton {
            id: quit
            text: Texts.quitButton
            Accessible.name: AccessibleNames.quitButton
            isSecondaryAction: footer.fromInstalledProducts
            callback: function () { footer.quitRequested(true) }
        }
        InstallerTextButton {
            id: installedProducts
            visible: footer.fromInstalledProducts
            text: Texts.goToInstalledProducts
            Accessible.name: AccessibleNames.goToInstalledProducts
            callback: function () {
                if (footer.lock("InstallationFail->installedProducts")) {
                    installerData.ReloadInstaller()
                    footer.pageRequested(InstallerPage.Dashboard)
                }
            }
        }
    }
}

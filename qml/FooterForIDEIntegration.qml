import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Under the IDE choice: forward moves on, in a modification after the
// checks that come before it.
FooterBase {
    id: footer

    readonly property alias navigation: navigation

    showLocation: true
    rightmostItem: navigation.forwardButton

    function init() {
        if (footer.keyboardControlled()) {
            navigation.forwardButton.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return navigation.backButton
    }
    function lastItemInFocusChain() {
        return navigation.forwardButton
    }

    FooterNavigation {
        id: navigation
        backLockName: "IDEIntegration->back"
        forwardLockName: "IDEIntegration->forward"
        forwardEnabled: installerData.ValidIDESelection
        onBackActivated: footer.previousPageRequested()
        onForwardActivated: {
            if (installerData.CurrentMode === InstallMode.Modify) {
                installerData.CheckPrerequisitesBeforeInstall()
            } else {
                footer.nextPageRequested()
            }
        }
    }
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Under the component choice of an installation or modification: forward
// checks the prerequisites that follow the choice.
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
        backLockName: "Components->back"
        forwardLockName: "Components->forward"
        forwardEnabled: installerData.ValidComponentsSelection
        onBackActivated: footer.previousPageRequested()
        onForwardActivated: {
            if (installerData.CurrentMode === InstallMode.Modify && !installerData.IsIDEIntegrationAvailable()) {
                installerData.CheckPrerequisites()
            } else {
                installerData.CheckPrerequisitesAfterComponentSelection()
            }
        }
    }
}

import QtQuick
import "Constants"

// Under the component choice of a download: forward starts the download at
// once, without a prerequisite check.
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
        backLockName: "DownloadComponents->back"
        forwardLockName: "DownloadComponents->forward"
        forwardText: Texts.download
        accessibleForwardText: AccessibleNames.download
        forwardEnabled: installerData.ValidComponentsSelection
        onBackActivated: footer.previousPageRequested()
        onForwardActivated: {
            footer.nextPageRequested()
            installerData.StartInstallation()
        }
    }
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Under the consent page: installing needs an answer, and checks the
// prerequisites that come before it.
FooterBase {
    id: footer

    readonly property alias navigation: navigation

    showLocation: true
    rightmostItem: navigation.forwardButton

    // The page starts the keyboard on its consent answer; the forward button
    // takes the focus once an answer is given.
    function init() {
    }
    function firstItemInFocusChain() {
        return navigation.backButton
    }
    function lastItemInFocusChain() {
        return navigation.forwardButton
    }

    Connections {
        target: installerData
        function onYopaConsentStatusChanged() {
            if (installerData.YopaConsentStatus !== YopaConsentStatus.Unknown && footer.keyboardControlled()) {
                navigation.forwardButton.forceActiveFocus()
            }
        }
    }

    FooterNavigation {
        id: navigation
        backLockName: "Yopa->back"
        forwardLockName: "Yopa->forward"
        forwardText: Texts.installButton
        accessibleForwardText: AccessibleNames.installButton
        forwardEnabled: installerData.YopaConsentStatus !== YopaConsentStatus.Unknown
        onBackActivated: footer.previousPageRequested()
        onForwardActivated: installerData.CheckPrerequisitesBeforeInstall()
    }
}

import QtQuick
import "Constants"

// Under the proxy settings: quit the action, or apply the settings and try
// the connection again.
FooterBase {
    id: footer

    readonly property alias quitButton: quit
    readonly property alias refreshButton: refresh
    // Set by the window from the page's forwardAllowed.
    property bool forwardEnabled: true

    function init() {
        if (footer.keyboardControlled()) {
            refresh.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return quit
    }
    function lastItemInFocusChain() {
        return refresh
    }

    Connections {
        target: installerData
        function onConnectionOk() { refresh.turning = false }
        function onConnectionFailed() { refresh.turning = false }
    }

    InstallerTextButton {
        id: quit
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 - Sizes.buttonHeight / 2 - Sizes.minimumMargin - width
        text: Texts.quitButton
        Accessible.name: AccessibleNames.quitButton
        isSecondaryAction: true
        callback: function () {
            if (installerExecutor.AcquireUserActionLock("Proxy->quit")) {
                footer.currentPageRequested()
                installerData.StartRollback()
            }
        }
    }
    RefreshButton {
        id: refresh
        enabled: footer.forwardEnabled
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 + Sizes.buttonHeight / 2 + Sizes.minimumMargin
        callback: function () {
            if (footer.forwardEnabled && installerExecutor.AcquireUserActionLock("Proxy->retry")) {
                refresh.turning = true
                installerData.SetProxyFromUI()
                installerData.CheckInternetConnection()
            }
        }
    }
}

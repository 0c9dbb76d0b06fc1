import QtQuick
import "Constants"

// Under the proxy settings: quit the action, or apply the settings and try
// the connection again.
FooterBase {
    id: footer

    readonly property alias quitButton: quit
    readonly property alias refreshButton: refresh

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
        KeyNavigation.tab: refresh
        callback: function () {
            if (installerExecutor.AcquireUserActionLock("Proxy->quit")) {
                footer.currentPageRequested()
                installerData.StartRollback()
            }
        }
    }
    RefreshButton {
        id: refresh
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 + Sizes.buttonHeight / 2 + Sizes.minimumMargin
        callback: function () {
            if (installerExecutor.AcquireUserActionLock("Proxy->retry")) {
                refresh.turning = true
                installerData.SetProxyFromUI()
                installerData.CheckInternetConnection()
            }
        }
    }
}

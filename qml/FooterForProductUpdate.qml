import QtQuick
import "Constants"

// Under the download of a product update: cancelling stops it and goes back.
// Once the download has ended there is nothing to cancel: the button goes,
// and the result offers what can be done next.
FooterBase {
    id: footer

    readonly property alias cancelButton: cancel
    property bool downloadEnded: false

    locationCanChange: false
    showLocation: true

    function init() {
        if (footer.keyboardControlled() && cancel.visible) {
            cancel.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return cancel
    }
    function lastItemInFocusChain() {
        return cancel
    }

    Connections {
        target: installerData
        function onInstallActionCompleted(product, action, status) {
            footer.downloadEnded = true
        }
    }

    InstallerTextButton {
        id: cancel
        anchors.centerIn: parent
        text: Texts.cancelButton
        Accessible.name: AccessibleNames.cancelButton
        visible: !footer.downloadEnded
        enabled: !footer.downloadEnded
        callback: function () {
            if (installerExecutor.AcquireUserActionLock("ProductUpdate->cancel")) {
                installerData.CancelDownloadProductUpdate()
                footer.previousPageRequested()
            }
        }
    }
}

import QtQuick
import "Constants"

// Under the download of a product update: cancelling stops it and goes back.
FooterBase {
    id: footer

    readonly property alias cancelButton: cancel

    locationCanChange: false
    showLocation: true

    function init() {
        if (footer.keyboardControlled()) {
            cancel.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return cancel
    }
    function lastItemInFocusChain() {
        return cancel
    }

    InstallerTextButton {
        id: cancel
        anchors.centerIn: parent
        text: Texts.cancelButton
        Accessible.name: AccessibleNames.cancelButton
        callback: function () {
            if (installerExecutor.AcquireUserActionLock("ProductUpdate->cancel")) {
                installerData.CancelDownloadProductUpdate()
                footer.previousPageRequested()
            }
        }
    }
}

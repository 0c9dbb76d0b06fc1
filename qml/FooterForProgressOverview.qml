import QtQuick
import "Constants"

// Under a running action: cancelling asks first, and is possible only while
// the action runs and can still be rolled back.
FooterBase {
    id: footer

    readonly property alias cancelButton: cancel

    locationCanChange: false
    showLocation: true

    function init() {
        if (footer.keyboardControlled() && cancel.enabled) {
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
        enabled: installerData.RunActive && installerData.RollbackAvailable
        callback: function () { footer.quitRequested(false) }
    }
}

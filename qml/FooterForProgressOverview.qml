import QtQuick
import "Constants"

// Under a running action: cancelling asks first, and is possible only while
// the action runs and can still be rolled back. Once the action has ended
// there is nothing to cancel nor a location to change: the button and the
// greyed change link go, and the result offers what can be done next.
FooterBase {
    id: footer

    readonly property alias cancelButton: cancel
    // Set once this page's action has started; its end is then final.
    property bool actionStarted: installerData.RunActive
    readonly property bool actionEnded: actionStarted && !installerData.RunActive

    locationCanChange: false
    changeShown: !actionEnded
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

    Connections {
        target: installerData
        function onRunActiveChanged() {
            if (installerData.RunActive) {
                footer.actionStarted = true
            }
        }
    }

    InstallerTextButton {
        id: cancel
        anchors.centerIn: parent
        text: Texts.cancelButton
        Accessible.name: AccessibleNames.cancelButton
        visible: !footer.actionEnded
        enabled: installerData.RunActive && installerData.RollbackAvailable
        callback: function () { footer.quitRequested(false) }
    }
}

import QtQuick
import "Constants"

// Under the failure page: one button that ends the installer.
FooterBase {
    id: footer

    readonly property alias quitButton: quit

    // Where the product was to go, when it is known (a package that could
    // not be loaded has no location); it cannot be changed any more.
    locationCanChange: false
    showLocation: locationLine.text !== ""

    function init() {
        if (footer.keyboardControlled()) {
            quit.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return quit
    }
    function lastItemInFocusChain() {
        return quit
    }

    InstallerTextButton {
        id: quit
        anchors.centerIn: parent
        text: Texts.quitButton
        Accessible.name: AccessibleNames.quitButton
        callback: function () { footer.quitRequested(true) }
    }
}

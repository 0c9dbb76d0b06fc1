import QtQuick
import "Constants"

// Under the checks made at start: with a critical result only quitting is
// left, otherwise the arrow leads on.
FooterBase {
    id: footer

    readonly property bool hasCriticals: installerData.CriticalPrerequisites.length > 0
    readonly property alias quitButton: quit
    readonly property alias forwardButton: forward

    function init() {
        if (footer.keyboardControlled()) {
            (hasCriticals ? quit : forward).forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return hasCriticals ? quit : forward
    }
    function lastItemInFocusChain() {
        return firstItemInFocusChain()
    }

    InstallerTextButton {
        id: quit
        anchors.centerIn: parent
        visible: footer.hasCriticals
        text: Texts.quitButton
        Accessible.name: AccessibleNames.quitButton
        callback: function () { footer.quitRequested(true) }
    }
    InstallerIconButton {
        id: forward
        anchors.centerIn: parent
        visible: !footer.hasCriticals
        iconSourceFile: "qrc:/img/arrow-right-48x48.png"
        Accessible.name: AccessibleNames.forwardIconButton
        callback: function () {
            if (footer.lock("PrerequisitesAfterLoading->forward")) {
                footer.nextPageRequested()
            }
        }
    }
}

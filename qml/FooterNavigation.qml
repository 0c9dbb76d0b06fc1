import QtQuick
import "Constants"

// The back and forward buttons of a wizard footer, left and right of its
// centre. The forward button is an arrow, or a text button with the arrow
// when `forwardText` is set. Each button takes the user-action lock under
// its name before it acts. What a footer declares inside the navigation
// (a re-check button in the centre) stands between the two buttons in the
// Tab order too, so that Tab goes from left to right over what is enabled.
Item {
    id: navigation

    default property alias middle: middleSlot.data

    property string backLockName: ""
    property string forwardLockName: ""
    property string forwardText: ""
    property string accessibleForwardText: forwardText
    property bool forwardEnabled: true
    property bool backVisible: true
    readonly property Item backButton: back
    readonly property Item forwardButton: forwardText !== "" ? forwardTextButton : forwardIcon

    signal backActivated()
    signal forwardActivated()

    function activate(lockName, action) {
        if (installerExecutor.AcquireUserActionLock(lockName)) {
            action()
        }
    }

    anchors.fill: parent

    InstallerIconButton {
        id: back
        visible: navigation.backVisible
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 - Sizes.buttonHeight / 2 - Sizes.minimumMargin - width
        iconSourceFile: "qrc:/img/arrow-left-48x48.png"
        isSecondaryAction: true
        Accessible.name: AccessibleNames.backIconButton
        callback: function () { navigation.activate(navigation.backLockName, navigation.backActivated) }
    }
    Item {
        id: middleSlot
        anchors.fill: parent
    }
    InstallerIconButton {
        id: forwardIcon
        visible: navigation.forwardText === ""
        enabled: navigation.forwardEnabled
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 + Sizes.buttonHeight / 2 + Sizes.minimumMargin
        iconSourceFile: "qrc:/img/arrow-right-48x48.png"
        Accessible.name: AccessibleNames.forwardIconButton
        callback: function () { navigation.activate(navigation.forwardLockName, navigation.forwardActivated) }
    }
    InstallerTextButton {
        id: forwardTextButton
        visible: navigation.forwardText !== ""
        enabled: navigation.forwardEnabled
        anchors.verticalCenter: parent.verticalCenter
        x: parent.width / 2 + Sizes.buttonHeight / 2 + Sizes.minimumMargin
        text: navigation.forwardText
        Accessible.name: navigation.accessibleForwardText
        iconSourceFile: "qrc:/img/arrow-right-48x48.png"
        callback: function () { navigation.activate(navigation.forwardLockName, navigation.forwardActivated) }
    }
}

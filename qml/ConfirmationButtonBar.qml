import QtQuick
import "Constants"

// The strip of two buttons at the bottom of a confirmation: the confirming
// button stands rightmost (left of the other one only on Windows), and Tab
// moves between the two.
Rectangle {
    id: bar

    property alias confirmText: confirm.text
    property string accessibleConfirmText: confirm.text
    property alias confirmIsSecondary: confirm.isSecondaryAction
    property alias confirmEnabled: confirm.enabled
    property alias otherText: other.text
    property string accessibleOtherText: other.text
    property alias otherIsSecondary: other.isSecondaryAction
    readonly property alias confirmButton: confirm
    readonly property alias otherButton: other

    signal confirmClicked()
    signal otherClicked()

    implicitHeight: row.implicitHeight + 2 * Sizes.minimumMargin
    color: Colors.header

    Row {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: Sizes.minimumMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Sizes.minimumMargin
        layoutDirection: Qt.platform.os === "windows" ? Qt.LeftToRight : Qt.RightToLeft

        InstallerTextButton {
            id: confirm
            Accessible.name: bar.accessibleConfirmText
            KeyNavigation.tab: other
            KeyNavigation.backtab: other
            callback: function () { bar.confirmClicked() }
        }
        InstallerTextButton {
            id: other
            isSecondaryAction: true
            Accessible.name: bar.accessibleOtherText
            KeyNavigation.tab: confirm
            KeyNavigation.backtab: confirm
            callback: function () { bar.otherClicked() }
        }
    }
}

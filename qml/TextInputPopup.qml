import QtQuick
import QtQuick.Controls
import "Constants"

// Asks for one line of text: a folder to install or download to, or the file
// name to save the licence text as.
InstallerPopup {
    id: popup

    property string dialogHeader: ""
    property string accessibleDialogHeader: ""
    property string dialogText: ""
    property string accessibleDialogText: ""
    property alias inputText: field.text
    property string accessibleInputText: ""
    property string buttonText: ""
    property string accessibleButtonText: ""
    property var buttonCallback
    readonly property alias field: field

    function submit() {
        if (buttonCallback) {
            buttonCallback()
        }
    }

    onOpened: field.forceActiveFocus()

    contentItem: Item {
        implicitWidth: popup.maxWidth
        implicitHeight: column.implicitHeight

        Column {
            id: column
            width: popup.maxWidth
            spacing: Sizes.smallMargin
            topPadding: Sizes.smallMargin
            bottomPadding: Sizes.smallMargin

            PopupText {
                x: Sizes.smallMargin
                width: popup.textWidth
                horizontalAlignment: Text.AlignHCenter
                font.family: Fonts.clear
                size: Sizes.font.m
                text: popup.dialogHeader
                Accessible.name: popup.accessibleDialogHeader
            }
            PopupText {
                x: Sizes.smallMargin
                width: popup.textWidth
                text: popup.dialogText
                Accessible.name: popup.accessibleDialogText
            }
            TextField {
                id: field
                x: Sizes.smallMargin
                width: popup.textWidth
                color: Colors.text
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
                Accessible.name: popup.accessibleInputText
                onAccepted: popup.submit()
            }
            InstallerTextButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: popup.buttonText
                Accessible.name: popup.accessibleButtonText
                callback: function () { popup.submit() }
            }
        }

        InstallerToolButton {
            anchors.top: parent.top
            anchors.right: parent.right
            iconSource: "qrc:/img/cross-32x32.png"
            Accessible.name: AccessibleNames.closeChangeDir
            callback: function () { popup.close() }
        }
    }
}

import QtQuick
import QtQuick.Controls
import "Constants"

// Asks before a product action (remove, repair).
InstallerPopup {
    id: popup

    property string headerText: ""
    property string accessibleHeaderText: ""
    property string details: ""
    property string accessibleDetails: ""
    property string confirmText: ""
    property string accessibleConfirmText: ""
    property var confirmCallback
    property bool removeAction: false
    readonly property alias buttons: bar
    readonly property alias detailsText: detailsText

    firstFocus: bar.confirmButton

    contentItem: Column {
        width: popup.maxWidth
        spacing: Sizes.smallMargin
        topPadding: Sizes.smallMargin

        PopupText {
            x: Sizes.smallMargin
            width: popup.textWidth
            text: popup.headerText
            emphasised: true
            size: Sizes.font.l
            color: Colors.classicBlue
            horizontalAlignment: Text.AlignHCenter
            Accessible.name: popup.accessibleHeaderText
        }
        PopupText {
            id: detailsText
            x: Sizes.smallMargin
            width: popup.textWidth
            visible: popup.details !== ""
            text: popup.details
            horizontalAlignment: Text.AlignHCenter
            Accessible.name: popup.accessibleDetails
        }
        ConfirmationButtonBar {
            id: bar
            width: popup.maxWidth
            confirmText: popup.confirmText
            accessibleConfirmText: popup.accessibleConfirmText
            confirmIsSecondary: popup.removeAction
            otherText: Texts.cancelButton
            accessibleOtherText: AccessibleNames.cancelButton
            otherIsSecondary: !popup.removeAction
            onOtherClicked: popup.close()
            onConfirmClicked: {
                if (popup.confirmCallback) {
                    popup.confirmCallback()
                }
                popup.close()
            }
        }
    }
}

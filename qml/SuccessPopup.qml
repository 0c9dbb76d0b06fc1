import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The result of a completed or cancelled action. A cancelled one is no
// success: its product line has the warning mark, not the check.
InstallerPopup {
    id: popup

    property string messageHeader: ""
    property string messageFooter: ""
    property string accessibleMessageHeader: ""
    property string productDisplay: ""
    property var closeHandler
    property string functionalButtonText: ""
    property string accessibleFunctionalButtonText: ""
    property bool cancelStatus: false
    readonly property bool finishShown: !cancelStatus && installerData.CurrentMode === InstallMode.Install
    readonly property alias finishButton: finish
    readonly property alias functionalButton: functional
    readonly property alias getStartedRow: getStarted
    readonly property alias resultMark: mark

    signal confirmed()
    signal gettingStarted()

    function reportGettingStarted() {
        if (installerData.OpenGetStartedGuide) {
            gettingStarted()
        }
    }
    function useFunctionalButton() {
        reportGettingStarted()
        close()
    }

    firstFocus: finishShown ? finish : functional
    onClosed: if (closeHandler) closeHandler()

    // The content holds the focus while no button has it, so that its keys
    // reach the handler below.
    contentItem: FocusScope {
        focus: true
        implicitWidth: popup.maxWidth
        implicitHeight: column.implicitHeight

        Keys.onPressed: (event) => {
            if (!popup.finishShown && (event.key === Qt.Key_Enter || event.key === Qt.Key_Return
                                       || event.key === Qt.Key_Space)) {
                popup.useFunctionalButton()
                event.accepted = true
            }
        }

        Column {
            id: column
            width: popup.maxWidth
            spacing: Sizes.smallMargin
            topPadding: Sizes.smallMargin

            PopupText {
                x: Sizes.smallMargin
                width: popup.textWidth
                text: popup.messageHeader
                Accessible.name: popup.accessibleMessageHeader
            }
            Row {
                x: Sizes.smallMargin
                spacing: Sizes.minimumMargin
                ScaledImage {
                    id: mark
                    source: popup.cancelStatus ? "qrc:/img/alert-triangle-48x48.png" : "qrc:/img/check-48x48.png"
                }
                PopupText {
                    width: popup.textWidth - 3 * Sizes.smallMargin
                    emphasised: true
                    size: Sizes.font.s
                    text: popup.productDisplay
                    textFormat: Text.PlainText
                }
            }
            GetStartedRow {
                id: getStarted
                x: Sizes.smallMargin
                cancelStatus: popup.cancelStatus
            }
            PopupText {
                x: Sizes.smallMargin
                width: popup.textWidth
                visible: popup.messageFooter !== ""
                text: popup.messageFooter
            }
            Rectangle {
                width: popup.maxWidth
                height: buttons.implicitHeight + 2 * Sizes.minimumMargin
                color: Colors.header

                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.rightMargin: Sizes.minimumMargin
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Sizes.minimumMargin

                    InstallerTextButton {
                        id: functional
                        text: popup.functionalButtonText
                        Accessible.name: popup.accessibleFunctionalButtonText
                        isSecondaryAction: popup.finishShown
                        callback: function () { popup.useFunctionalButton() }
                    }
                    InstallerTextButton {
                        id: finish
                        visible: popup.finishShown
                        text: Texts.finishButton
                        Accessible.name: AccessibleNames.finishButton
                        callback: function () {
                            popup.reportGettingStarted()
                            popup.confirmed()
                        }
                    }
                }
            }
        }
    }
}

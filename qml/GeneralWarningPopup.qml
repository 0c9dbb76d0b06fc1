import QtQuick
import QtQuick.Controls
import "Constants"

// A warning with its text in a selectable field and, when asked for, a button
// that copies the text.
InstallerPopup {
    id: popup

    property string messageHeader: ""
    property string accessibleMessageHeader: ""
    property string bodyText: ""
    property bool canCopyValue: false
    readonly property alias closeButton: close
    readonly property alias copyButton: copy

    firstFocus: close

    // The content holds the focus while no button has it, so that its keys
    // reach the handler below.
    contentItem: FocusScope {
        focus: true
        implicitWidth: popup.maxWidth
        implicitHeight: column.implicitHeight

        Keys.onPressed: (event) => {
            if (!popup.canCopyValue && (event.key === Qt.Key_Enter || event.key === Qt.Key_Return
                                        || event.key === Qt.Key_Space)) {
                popup.close()
                event.accepted = true
            }
        }

        Column {
            id: column
            width: popup.maxWidth
            spacing: Sizes.smallMargin
            topPadding: Sizes.smallMargin
            bottomPadding: Sizes.smallMargin

            // The warnings name folders and files as written: no markup.
            PopupText {
                x: Sizes.smallMargin
                width: popup.textWidth
                textFormat: Text.PlainText
                text: popup.messageHeader
                Accessible.name: popup.accessibleMessageHeader
            }
            Row {
                x: Sizes.smallMargin
                spacing: Sizes.minimumMargin
                ScaledImage { source: "qrc:/img/alert-triangle-48x48.png" }
                TextEdit {
                    id: body
                    width: popup.textWidth - 3 * Sizes.smallMargin
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: popup.bodyText
                    color: Colors.text
                    font.family: Fonts.clear
                    font.bold: true
                    font.pointSize: Math.max(1, Sizes.font.s)
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Sizes.minimumMargin
                InstallerTextButton {
                    id: copy
                    visible: popup.canCopyValue
                    text: Texts.copy
                    Accessible.name: AccessibleNames.copy
                    isSecondaryAction: true
                    callback: function () {
                        body.selectAll()
                        body.copy()
                        body.deselect()
                    }
                }
                InstallerTextButton {
                    id: close
                    text: Texts.close
                    Accessible.name: AccessibleNames.close
                    callback: function () { popup.close() }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import "Constants"

// A payload file failed to download: quit, or retry the download.
InstallerPopup {
    id: popup

    property string messageHeader: ""
    property string accessibleMessageHeader: ""
    property string bodyText: ""
    readonly property alias retryButton: retry
    readonly property alias quitButton: quit

    signal quitRequested()
    signal retryRequested()

    closePolicy: Popup.NoAutoClose
    firstFocus: retry

    contentItem: Column {
        width: popup.maxWidth
        spacing: Sizes.smallMargin
        topPadding: Sizes.smallMargin
        bottomPadding: Sizes.smallMargin

        PopupText {
            x: Sizes.smallMargin
            width: popup.textWidth
            text: popup.messageHeader
            Accessible.name: popup.accessibleMessageHeader
        }
        Row {
            x: Sizes.smallMargin
            spacing: Sizes.minimumMargin
            ScaledImage { source: "qrc:/img/alert-triangle-48x48.png" }
            PopupText {
                width: popup.textWidth - 3 * Sizes.smallMargin
                emphasised: true
                size: Sizes.font.s
                wrapMode: Text.NoWrap
                elide: Text.ElideMiddle
                // The address as the manifest gives it.
                textFormat: Text.PlainText
                text: popup.bodyText
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Sizes.minimumMargin
            InstallerTextButton {
                id: quit
                text: Texts.quitButton
                Accessible.name: AccessibleNames.quitButton
                isSecondaryAction: true
                KeyNavigation.tab: retry
                callback: function () {
                    popup.close()
                    popup.quitRequested()
                }
            }
            InstallerTextButton {
                id: retry
                text: Texts.retryButton
                Accessible.name: AccessibleNames.retryButton
                KeyNavigation.tab: quit
                callback: function () {
                    popup.close()
                    popup.retryRequested()
                }
            }
        }
    }
}

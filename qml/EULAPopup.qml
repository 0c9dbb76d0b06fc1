import QtQuick
import QtQuick.Controls
import "Constants"

// Shows the licence text and saves it. Outside macOS there is no system
// save dialog: `saveDialogRequested(true)` asks the main window for a file
// name through its text-input popup.
InstallerPopup {
    id: popup

    property string eulaText: ""
    readonly property alias saveButton: save
    readonly property alias closeButton: close
    readonly property alias shownText: licenceView.htmlText

    signal saveDialogRequested(bool show)

    function reload() {
        eulaText = installerData.GetEULAText()
    }

    width: parent ? parent.width - 2 * Sizes.largeMargin : 0
    height: parent ? parent.height - 2 * Sizes.largeMargin : 0
    firstFocus: save
    onAboutToShow: reload()
    onClosed: {
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl !== undefined) {
            mainWindow.keyboardControl = true
        }
    }

    Connections {
        target: installerData
        function onCurrentProductChanged() { popup.reload() }
    }

    contentItem: Item {
        PopupText {
            id: title
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: Sizes.smallMargin
            emphasised: true
            size: Sizes.font.xxl
            text: Texts.eulaTitle
            Accessible.name: AccessibleNames.eulaTitle
        }
        InstallerToolButton {
            id: close
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Sizes.minimumMargin
            iconSource: "qrc:/img/cross-32x32.png"
            Accessible.name: AccessibleNames.closeEula
            KeyNavigation.tab: save
            callback: function () { popup.close() }
        }
        Rectangle {
            anchors.top: title.bottom
            anchors.bottom: save.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Sizes.smallMargin
            color: Colors.header

            InstallerScrollview {
                anchors.fill: parent
                anchors.margins: Sizes.minimumMargin

                ArbitraryHtmlText {
                    id: licenceView
                    width: parent.width
                    htmlText: popup.eulaText !== "" ? popup.eulaText : Texts.eulaUnreadable
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.s)
                }
            }
        }
        InstallerTextButton {
            id: save
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Sizes.smallMargin
            text: Texts.saveAs
            enabled: installerData.EULAProvided
            KeyNavigation.tab: close
            callback: function () { popup.saveDialogRequested(true) }
        }
    }
}

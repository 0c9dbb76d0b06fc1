import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// An action that succeeded, though some of its steps reported errors.
InstallerPopup {
    id: popup

    property string messageHeader: ""
    property string accessibleMessageHeader: ""
    property string productDisplay: ""
    readonly property alias logButton: log
    readonly property alias dashboardButton: dashboard
    readonly property alias finishButton: finish

    signal dashboardRequested()
    signal confirmed()
    signal gettingStarted()
    signal warningEncountered(string header, string body, bool copiable)

    function reportGettingStarted() {
        if (installerData.OpenGetStartedGuide) {
            gettingStarted()
        }
    }
    function openLog() {
        mouseHelper.OverrideCursor(Qt.WaitCursor)
        const link = installerData.GetLogLink(installerData.CurrentProduct)
        if (!installerData.OpenExternalUrl(link)) {
            warningEncountered(Texts.cannotOpenUrl, link.toString(), true)
        }
        mouseHelper.RestoreCursor()
    }

    closePolicy: Popup.NoAutoClose
    firstFocus: log

    contentItem: Column {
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
            ScaledImage { source: "qrc:/img/alert-triangle-48x48.png" }
            PopupText {
                width: popup.textWidth - 3 * Sizes.smallMargin
                emphasised: true
                size: Sizes.font.s
                text: popup.productDisplay
                textFormat: Text.PlainText
            }
        }
        PopupText {
            x: Sizes.smallMargin
            width: popup.textWidth
            emphasised: true
            color: Colors.warning
            text: Texts.successWithErrorsText
            Accessible.name: AccessibleNames.successWithErrorsText
        }
        GetStartedRow { x: Sizes.smallMargin }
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
                    id: dashboard
                    text: Texts.goToInstalledProducts
                    Accessible.name: AccessibleNames.goToInstalledProducts
                    isSecondaryAction: true
                    KeyNavigation.tab: log
                    callback: function () {
                        popup.close()
                        popup.reportGettingStarted()
                        popup.dashboardRequested()
                    }
                }
                InstallerTextButton {
                    id: finish
                    visible: installerData.CurrentMode === InstallMode.Install
                    text: Texts.finishButton
                    Accessible.name: AccessibleNames.finishButton
                    isSecondaryAction: true
                    callback: function () {
                        popup.reportGettingStarted()
                        popup.confirmed()
                    }
                }
                InstallerTextButton {
                    id: log
                    text: Texts.viewLog
                    Accessible.name: AccessibleNames.viewLog
                    KeyNavigation.tab: dashboard
                    callback: function () { popup.openLog() }
                }
            }
        }
    }
}

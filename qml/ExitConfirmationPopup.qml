import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// Asks before the window closes; while an action runs, quitting cancels it
// and rolls it back, so the quit button is off when no rollback is possible.
InstallerPopup {
    id: popup

    readonly property bool actionRuns: installerData.InstallActionInProgress
    readonly property alias buttons: bar
    readonly property alias header: header
    readonly property alias details: details

    signal confirmed()

    firstFocus: bar.confirmButton

    contentItem: Column {
        width: popup.maxWidth
        spacing: Sizes.smallMargin
        topPadding: Sizes.smallMargin

        PopupText {
            id: header
            x: Sizes.smallMargin
            width: popup.textWidth
            emphasised: true
            size: Sizes.font.l
            color: Colors.confirmationText
            horizontalAlignment: Text.AlignHCenter
            text: popup.actionRuns ? Texts.cancelConfirmationHeader : Texts.exitConfirmationHeader
            Accessible.name: popup.actionRuns ? AccessibleNames.cancelConfirmationHeader
                                              : AccessibleNames.exitConfirmationHeader
        }
        PopupText {
            id: details
            x: Sizes.smallMargin
            width: popup.textWidth
            visible: popup.actionRuns
            horizontalAlignment: Text.AlignHCenter
            text: Texts.cancelConfirmationDetails
            Accessible.name: AccessibleNames.cancelConfirmationDetails
        }
        ConfirmationButtonBar {
            id: bar
            width: popup.maxWidth
            confirmText: popup.actionRuns ? Texts.cancelAndRevertButton : Texts.quitButton
            accessibleConfirmText: AccessibleNames.quitButton
            confirmIsSecondary: true
            confirmEnabled: installerData.RollbackAvailable || !popup.actionRuns
            otherIsSecondary: false
            otherText: !popup.actionRuns ? Texts.cancelExit
                                         : (installerData.CurrentMode === InstallMode.Download ? Texts.continueDownload
                                                                                               : Texts.continueInstallation)
            accessibleOtherText: !popup.actionRuns ? AccessibleNames.cancelExit
                                                   : (installerData.CurrentMode === InstallMode.Download
                                                      ? AccessibleNames.continueDownload
                                                      : AccessibleNames.continueInstallation)
            onOtherClicked: popup.close()
            onConfirmClicked: popup.confirmed()
        }
    }
}

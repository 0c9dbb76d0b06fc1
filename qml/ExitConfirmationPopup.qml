import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// Asks before the window closes; while an action runs, quitting cancels it,
// so the quit button is off when the action can no longer be stopped. What
// a cancel does depends on the action: an installation is rolled back,
// while a removal or a repair stops after its step in progress (what was
// removed stays removed, a repaired product stays installed) and a download
// stops, keeping the files it has downloaded.
InstallerPopup {
    id: popup

    readonly property bool actionRuns: installerData.InstallActionInProgress
    readonly property int mode: installerData.CurrentMode

    // The text for the running action: a removal's, a repair's, a
    // modification's or a download's (the installation's when none is
    // given), or the installation's (any other action).
    function byAction(installing, removing, repairing, modifying, downloading) {
        return mode === InstallMode.Remove ? removing
             : mode === InstallMode.Repair ? repairing
             : mode === InstallMode.Modify && modifying !== undefined ? modifying
             : mode === InstallMode.Download && downloading !== undefined ? downloading : installing
    }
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
            text: !popup.actionRuns ? Texts.exitConfirmationHeader
                                    : popup.byAction(Texts.cancelConfirmationHeader,
                                                     Texts.removalCancelConfirmationHeader,
                                                     Texts.repairCancelConfirmationHeader,
                                                     Texts.modificationCancelConfirmationHeader,
                                                     Texts.downloadCancelConfirmationHeader)
            Accessible.name: !popup.actionRuns ? AccessibleNames.exitConfirmationHeader
                                               : popup.byAction(AccessibleNames.cancelConfirmationHeader,
                                                                AccessibleNames.removalCancelConfirmationHeader,
                                                                AccessibleNames.repairCancelConfirmationHeader,
                                                                AccessibleNames.modificationCancelConfirmationHeader,
                                                                AccessibleNames.downloadCancelConfirmationHeader)
        }
        PopupText {
            id: details
            x: Sizes.smallMargin
            width: popup.textWidth
            visible: popup.actionRuns
            horizontalAlignment: Text.AlignHCenter
            text: popup.byAction(Texts.cancelConfirmationDetails, Texts.removalCancelConfirmationDetails,
                                 Texts.repairCancelConfirmationDetails, Texts.modificationCancelConfirmationDetails,
                                 Texts.downloadCancelConfirmationDetails)
            Accessible.name: popup.byAction(AccessibleNames.cancelConfirmationDetails,
                                            AccessibleNames.removalCancelConfirmationDetails,
                                            AccessibleNames.repairCancelConfirmationDetails,
                                            AccessibleNames.modificationCancelConfirmationDetails,
                                            AccessibleNames.downloadCancelConfirmationDetails)
        }
        ConfirmationButtonBar {
            id: bar
            width: popup.maxWidth
            confirmText: !popup.actionRuns ? Texts.quitButton
                                           : popup.byAction(Texts.cancelAndRevertButton, Texts.stopRemovalButton,
                                                            Texts.stopRepairButton, undefined,
                                                            Texts.stopDownloadButton)
            accessibleConfirmText: AccessibleNames.quitButton
            confirmIsSecondary: true
            confirmEnabled: installerData.RollbackAvailable || !popup.actionRuns
            otherIsSecondary: false
            otherText: !popup.actionRuns ? Texts.cancelExit
                       : popup.mode === InstallMode.Download ? Texts.continueDownload
                       : popup.byAction(Texts.continueInstallation, Texts.continueRemoval, Texts.continueRepair,
                                        Texts.continueModification)
            accessibleOtherText: !popup.actionRuns ? AccessibleNames.cancelExit
                                 : popup.mode === InstallMode.Download ? AccessibleNames.continueDownload
                                 : popup.byAction(AccessibleNames.continueInstallation, AccessibleNames.continueRemoval,
                                                  AccessibleNames.continueRepair, AccessibleNames.continueModification)
            onOtherClicked: popup.close()
            onConfirmClicked: popup.confirmed()
        }
    }
}

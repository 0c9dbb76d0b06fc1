import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// What the window says of an action that has ended, by the action and its
// result: the same words head the result popup and the page under it.
QtObject {
    readonly property var successTexts: ({
        [InstallMode.Install]: Texts.successfulInstall, [InstallMode.Modify]: Texts.successfulModify,
        [InstallMode.Repair]: Texts.successfulRepair, [InstallMode.Remove]: Texts.successfulRemove,
        [InstallMode.Download]: Texts.successfulDownload, [InstallMode.Update]: Texts.successfulUpdate })
    readonly property var pastTenseTexts: ({
        [InstallMode.Install]: Texts.actionInstalled, [InstallMode.Modify]: Texts.actionModified,
        [InstallMode.Repair]: Texts.actionRepaired, [InstallMode.Remove]: Texts.actionRemoved,
        [InstallMode.Download]: Texts.actionDownloaded })
    readonly property var cancelTexts: ({
        [InstallMode.Install]: Texts.installationCancelled, [InstallMode.Remove]: Texts.removalCancelled,
        [InstallMode.Modify]: Texts.modificationCancelled, [InstallMode.Repair]: Texts.repairCancelled,
        [InstallMode.Download]: Texts.downloadCancelled })

    // What a cancelled action leaves, where the heading alone would say
    // less: an installation is undone, a removal or a repair stops without
    // undoing what it did, a modification undoes only what it added, a
    // download keeps the files it has.
    readonly property var cancelDetailTexts: ({
        [InstallMode.Install]: Texts.installationCancelledDetails,
        [InstallMode.Remove]: Texts.removalCancelledDetails, [InstallMode.Repair]: Texts.repairCancelledDetails,
        [InstallMode.Modify]: Texts.modificationCancelledDetails,
        [InstallMode.Download]: Texts.downloadCancelledDetails })

    // The page of an action being cancelled: its heading, and what the
    // cancel does (the words of the question before it).
    readonly property var stoppingTexts: ({
        [InstallMode.Install]: Texts.cancellingInstallation, [InstallMode.Remove]: Texts.cancellingRemoval,
        [InstallMode.Repair]: Texts.cancellingRepair, [InstallMode.Modify]: Texts.cancellingModification,
        [InstallMode.Download]: Texts.cancellingDownload })
    readonly property var accessibleStoppingTexts: ({
        [InstallMode.Install]: AccessibleNames.cancellingInstallation,
        [InstallMode.Remove]: AccessibleNames.cancellingRemoval,
        [InstallMode.Repair]: AccessibleNames.cancellingRepair,
        [InstallMode.Modify]: AccessibleNames.cancellingModification,
        [InstallMode.Download]: AccessibleNames.cancellingDownload })
    readonly property var stoppingDetailTexts: ({
        [InstallMode.Install]: Texts.cancelConfirmationDetails,
        [InstallMode.Remove]: Texts.removalCancelConfirmationDetails,
        [InstallMode.Repair]: Texts.repairCancelConfirmationDetails,
        [InstallMode.Modify]: Texts.modificationCancelConfirmationDetails,
        [InstallMode.Download]: Texts.downloadCancelConfirmationDetails })
    readonly property var accessibleStoppingDetailTexts: ({
        [InstallMode.Install]: AccessibleNames.cancelConfirmationDetails,
        [InstallMode.Remove]: AccessibleNames.removalCancelConfirmationDetails,
        [InstallMode.Repair]: AccessibleNames.repairCancelConfirmationDetails,
        [InstallMode.Modify]: AccessibleNames.modificationCancelConfirmationDetails,
        [InstallMode.Download]: AccessibleNames.downloadCancelConfirmationDetails })

    readonly property var failureTexts: ({
        [InstallMode.Install]: Texts.unableToCompleteInstallation,
        [InstallMode.Modify]: Texts.unableToCompleteModification,
        [InstallMode.Repair]: Texts.unableToCompleteRepair, [InstallMode.Remove]: Texts.unableToCompleteRemoval,
        [InstallMode.Download]: Texts.unableToCompleteDownload, [InstallMode.Update]: Texts.unableToCompleteUpdate })
    readonly property var accessibleFailureTexts: ({
        [InstallMode.Install]: AccessibleNames.unableToCompleteInstallation,
        [InstallMode.Modify]: AccessibleNames.unableToCompleteModification,
        [InstallMode.Repair]: AccessibleNames.unableToCompleteRepair,
        [InstallMode.Remove]: AccessibleNames.unableToCompleteRemoval,
        [InstallMode.Download]: AccessibleNames.unableToCompleteDownload,
        [InstallMode.Update]: AccessibleNames.unableToCompleteUpdate })

    function lookUp(table, action) {
        return table[action] !== undefined ? table[action] : ""
    }
    // Empty for a result that has no words of its own (a failure, which has
    // its own page).
    function heading(action, status) {
        switch (status) {
        case ExecutionStatus.Success: return lookUp(successTexts, action)
        case ExecutionStatus.SuccessWithFail: return Texts.successfulAction.arg(lookUp(pastTenseTexts, action))
        case ExecutionStatus.Cancel: return lookUp(cancelTexts, action)
        default: return ""
        }
    }
    function cancelDetails(action) {
        return lookUp(cancelDetailTexts, action)
    }
    // Empty for an action that has no words for its cancel (an update's
    // download).
    function stopping(action) {
        return lookUp(stoppingTexts, action)
    }
    function accessibleStopping(action) {
        return lookUp(accessibleStoppingTexts, action)
    }
    function stoppingDetails(action) {
        return lookUp(stoppingDetailTexts, action)
    }
    function accessibleStoppingDetails(action) {
        return lookUp(accessibleStoppingDetailTexts, action)
    }
    // The failure page's title: an action that did not run (a package that
    // could not be loaded) reads as an installation.
    function failureHeading(action) {
        return lookUp(failureTexts, action) || Texts.unableToCompleteInstallation
    }
    function accessibleFailureHeading(action) {
        return lookUp(accessibleFailureTexts, action) || AccessibleNames.unableToCompleteInstallation
    }
}

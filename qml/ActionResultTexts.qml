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
    // less: a removal or a repair stops without undoing what it did, a
    // modification undoes only what it added.
    readonly property var cancelDetailTexts: ({
        [InstallMode.Remove]: Texts.removalCancelledDetails, [InstallMode.Repair]: Texts.repairCancelledDetails,
        [InstallMode.Modify]: Texts.modificationCancelledDetails })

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
    // The failure page's title: an action that did not run (a package that
    // could not be loaded) reads as an installation.
    function failureHeading(action) {
        return lookUp(failureTexts, action) || Texts.unableToCompleteInstallation
    }
    function accessibleFailureHeading(action) {
        return lookUp(accessibleFailureTexts, action) || AccessibleNames.unableToCompleteInstallation
    }
}

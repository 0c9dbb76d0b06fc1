import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Under the failed prerequisite checks: back to the page that asked, check
// again, or go on once nothing critical is left (starting the action when
// the checks before it have passed).
FooterBase {
    id: footer

    readonly property bool hasCriticals: installerData.CriticalPrerequisites.length > 0
    readonly property bool hasEntries: hasCriticals || installerData.WarningPrerequisites.length > 0
    readonly property bool startsAction: installerData.DoPrerequisitesAllowInstallation()
    readonly property alias navigation: navigation
    readonly property alias refreshButton: refresh

    function actionText() {
        switch (installerData.CurrentMode) {
        case InstallMode.Modify: return Texts.actions.modify
        case InstallMode.Repair: return Texts.actions.repair
        case InstallMode.Remove: return Texts.actions.remove
        default: return Texts.actions.install
        }
    }
    function init() {
        if (footer.keyboardControlled()) {
            (navigation.forwardEnabled ? navigation.forwardButton : refresh).forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return navigation.backButton
    }
    function lastItemInFocusChain() {
        return navigation.forwardButton
    }

    Connections {
        target: installerData
        function onPrerequisitesCheckSucceeded(afterLoadingPrerequisitesIncluded, isAfterComponentsPrerequisites) {
            if (!isAfterComponentsPrerequisites) {
                refresh.turning = false
            }
        }
        function onCheckIdeFinished(isListPrerequisitesEmpty) {
            if (isListPrerequisitesEmpty) {
                refresh.turning = false
            }
        }
        function onPrerequisitesCheckFailed() { refresh.turning = false }
    }

    FooterNavigation {
        id: navigation
        backLockName: "Prerequisites->back"
        forwardLockName: footer.startsAction ? "Prerequisites->forward(text)" : "Prerequisites->forward(icon)"
        forwardText: footer.startsAction ? footer.actionText() : ""
        forwardEnabled: !footer.hasCriticals
        onBackActivated: footer.currentPageRequested()
        onForwardActivated: {
            const starts = footer.startsAction
            footer.nextPageRequested()
            if (starts) {
                installerData.StartInstallation()
            }
        }

        RefreshButton {
            id: refresh
            anchors.centerIn: parent
            visible: footer.hasEntries
            callback: function () {
                if (installerExecutor.AcquireUserActionLock("Prerequisites->retry")) {
                    refresh.turning = true
                    installerData.RecheckPrerequisites()
                }
            }
        }
    }
}

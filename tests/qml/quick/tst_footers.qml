import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1280
    height: 720

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Footers"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.ReleaseUserActionLock()
            installerData.CurrentMode = InstallMode.Install
            installerData.YopaConsentStatus = YopaConsentStatus.Unknown
            if (installerData.RunActive) {
                testSupport.completeAction(ExecutionStatus.Cancel)
            }
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function footer(name) {
            const component = Qt.createComponent("qrc:/qml/" + name + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, { width: root.width })
            verify(item)
            return item
        }

        function test_eachFooterLoadsWithoutAWarning_data() {
            return ["FooterForComponentsSelection", "FooterForComponentsDownloadOnly", "FooterForIDEIntegration",
                    "FooterForSIP", "FooterForProgressOverview", "FooterForProductUpdate",
                    "FooterForInstallationFail", "FooterForPrerequisites", "FooterForPrerequisitesAfterLoading",
                    "FooterForProxySetup"].map(name => ({ tag: name }))
        }
        function test_eachFooterLoadsWithoutAWarning(data) {
            const item = footer(data.tag)
            compare(item.height, Sizes.footerHeight)
            item.init()
        }

        function test_aButtonActsOnlyWithTheLock_data() {
            return [
                { tag: "update cancel", footer: "FooterForProductUpdate", button: f => f.cancelButton,
                  lock: "ProductUpdate->cancel", call: "StopProductUpdate", signalName: "previousPageRequested" },
                { tag: "proxy quit", footer: "FooterForProxySetup", button: f => f.quitButton,
                  lock: "Proxy->quit", call: "StartRollback", signalName: "currentPageRequested" },
                { tag: "consent forward", footer: "FooterForSIP", button: f => f.navigation.forwardButton,
                  consent: YopaConsentStatus.Yes, lock: "Yopa->forward", call: "CheckPrerequisites" },
            ]
        }
        function test_aButtonActsOnlyWithTheLock(data) {
            if (data.consent !== undefined) {
                installerData.YopaConsentStatus = data.consent
            }
            const item = footer(data.footer)
            const button = data.button(item)
            verify(button.enabled)
            const page = data.signalName ? spy(item, data.signalName) : null
            const calls = testSupport.callCount(data.call)
            verify(installerExecutor.AcquireUserActionLock("Someone else"))
            mouseClick(button)
            compare(testSupport.callCount(data.call), calls, "nothing happens while the lock is held")
            installerExecutor.ReleaseUserActionLock()
            mouseClick(button)
            compare(installerExecutor.lockHolder, data.lock)
            compare(testSupport.callCount(data.call), calls + 1)
            if (page) {
                compare(page.count, 1)
            }
        }

        // A run's Cancel acts only while the run goes: before it starts it is
        // greyed, and once the run has ended, finished or not, there is
        // nothing to cancel and it is gone (the result offers what can be
        // done), as is the greyed link to change a custom location.
        function test_aRunsCancelIsEnabledOnlyWhileTheRunGoes_data() {
            return [
                { tag: "progress, done", footer: "FooterForProgressOverview", end: ExecutionStatus.Success },
                { tag: "progress, cancelled", footer: "FooterForProgressOverview", end: ExecutionStatus.Cancel },
                { tag: "progress, done with errors", footer: "FooterForProgressOverview",
                  end: ExecutionStatus.SuccessWithFail },
                { tag: "progress, failed", footer: "FooterForProgressOverview", end: ExecutionStatus.Fail },
            ]
        }
        function test_aRunsCancelIsEnabledOnlyWhileTheRunGoes(data) {
            installerData.RollbackAvailable = true
            installerData.IsRecommendedInstallation = false
            const item = footer(data.footer)
            verify(!item.cancelButton.enabled, "no run yet")
            verify(item.cancelButton.visible, "the run is to come")
            verify(item.changeLink.visible, "a custom location")
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.startInstallationOf(["Compiler"])
            verify(installerData.RunActive)
            verify(item.cancelButton.enabled, "the run goes")
            verify(item.cancelButton.visible, "the run goes")
            testSupport.completeAction(data.end)
            verify(!installerData.RunActive)
            verify(!item.cancelButton.enabled, "the run has ended")
            verify(!item.cancelButton.visible, "the run has ended")
            verify(!item.changeLink.visible, "the location is final")
            verify(item.locationLine.visible)
            const quit = spy(item, "quitRequested")
            const where = item.cancelButton.mapToItem(item, item.cancelButton.width / 2,
                                                      item.cancelButton.height / 2)
            mouseClick(item, where.x, where.y)
            compare(quit.count, 0, "a click where Cancel was asks nothing")
        }

        // The update's download offers Cancel while it goes; once it has
        // ended (the result offers to install it, or says why not) the
        // button is gone and a click where it was stops nothing.
        function test_anUpdateDownloadsCancelGoesWhenTheDownloadEnds_data() {
            return [
                { tag: "downloaded", end: ExecutionStatus.Success },
                { tag: "failed", end: ExecutionStatus.Fail },
            ]
        }
        function test_anUpdateDownloadsCancelGoesWhenTheDownloadEnds(data) {
            installerData.CurrentMode = InstallMode.Update
            const item = footer("FooterForProductUpdate")
            verify(item.cancelButton.visible, "the download goes")
            verify(item.cancelButton.enabled, "the download goes")
            testSupport.completeAction(data.end)
            verify(!item.cancelButton.visible, "the download has ended")
            verify(!item.cancelButton.enabled, "the download has ended")
            const back = spy(item, "previousPageRequested")
            const stops = testSupport.callCount("StopProductUpdate")
            const where = item.cancelButton.mapToItem(item, item.cancelButton.width / 2,
                                                      item.cancelButton.height / 2)
            mouseClick(item, where.x, where.y)
            compare(back.count, 0, "a click where Cancel was goes nowhere")
            compare(testSupport.callCount("StopProductUpdate"), stops, "and stops nothing")
            compare(installerExecutor.lockHolder, "")
        }

        function test_installingNeedsAConsentAnswer() {
            const item = footer("FooterForSIP")
            verify(!item.navigation.forwardButton.enabled)
            compare(item.navigation.forwardButton.text, Texts.installButton)
            installerData.YopaConsentStatus = YopaConsentStatus.No
            verify(item.navigation.forwardButton.enabled)
        }

        // Which footers show the target location and whether it may change
        // there; while a product is at work or failed it may not.
        function test_theLocationAndWhetherItMayChange_data() {
            return [
                { tag: "components", footer: "FooterForComponentsSelection", shown: true, changes: true },
                { tag: "offline package components", footer: "FooterForComponentsDownloadOnly", shown: true,
                  changes: true },
                { tag: "IDE", footer: "FooterForIDEIntegration", shown: true, changes: true },
                { tag: "consent", footer: "FooterForSIP", shown: true, changes: true },
                { tag: "progress", footer: "FooterForProgressOverview", shown: true, changes: false },
                { tag: "update progress", footer: "FooterForProductUpdate", shown: true, changes: false },
                { tag: "failure", footer: "FooterForInstallationFail", shown: true, changes: false },
                { tag: "failure without a location", footer: "FooterForInstallationFail", location: "",
                  shown: false, changes: false },
                { tag: "prerequisites", footer: "FooterForPrerequisites", shown: false },
                { tag: "prerequisites at start", footer: "FooterForPrerequisitesAfterLoading", shown: false },
                { tag: "proxy", footer: "FooterForProxySetup", shown: false },
            ]
        }
        function test_theLocationAndWhetherItMayChange(data) {
            testSupport.setLocations(data.location !== undefined ? data.location : "/opt/zolva/studio",
                                     "/home/builder/Downloads")
            const item = footer(data.footer)
            compare(item.locationBlock.visible, data.shown)
            if (!data.shown) {
                return
            }
            compare(item.locationLine.text, "/opt/zolva/studio")
            compare(item.locationCanChange, data.changes)
            const requests = spy(item, "locationChangeRequested")
            mouseClick(item.changeLink)
            compare(requests.count, data.changes ? 1 : 0)
        }

        // A location too long for the footer is cut in the middle; hovering
        // it shows the whole path, a short one needs no tip.
        function test_aCutLocationShowsWholeUnderTheMouse_data() {
            return [
                { tag: "long", path: "/opt/" + "very-long-folder-name/".repeat(20) + "studio", tip: true },
                { tag: "short", path: "/opt/studio", tip: false },
            ]
        }
        function test_aCutLocationShowsWholeUnderTheMouse(data) {
            testSupport.setLocations(data.path, "/home/builder/Downloads")
            const item = footer("FooterForComponentsSelection")
            const line = item.locationLine
            compare(line.text, data.path)
            compare(line.truncated, data.tip)
            mouseMove(line, line.width / 2, line.height / 2)
            tryCompare(item.locationTip, "visible", data.tip)
            if (data.tip) {
                compare(item.locationTip.text, data.path)
            }
            mouseMove(root, 0, 0)
        }

        function test_aLocationAnswerClosesThePopupOrWarns_data() {
            return [
                { tag: "changed", status: SetLocationStatus.Changed },
                { tag: "no folder", status: SetLocationStatus.FailedNoDirectory, reason: Texts.directoryCannotBeCreated },
                { tag: "locked", status: SetLocationStatus.FailedDirectoryLocked, reason: Texts.directoryLocked },
                { tag: "occupied", status: SetLocationStatus.FailedDirectoryOccupied, reason: Texts.directoryOccupied },
                { tag: "symbols", status: SetLocationStatus.NotAllowedSymbolsInPath, symbols: "<>",
                  reason: Texts.restrictedSymbolsInPath.arg("<>") },
                { tag: "anything else", status: SetLocationStatus.FailedInternalError, reason: Texts.internalError },
                // Refused before the installation began: the button that
                // asked may be used again.
                { tag: "holding files", status: SetLocationStatus.FailedDirectoryHoldsFiles, symbols: "'notes.txt'",
                  reason: Texts.directoryHoldsFiles.arg("'notes.txt'"), releasesLock: true },
            ]
        }
        function test_aLocationAnswerClosesThePopupOrWarns(data) {
            const item = footer("FooterForComponentsSelection")
            const popup = spy(item, "locationChangeRequested")
            const warning = spy(item, "warningEncountered")
            verify(installerExecutor.AcquireUserActionLock("Yopa->forward"))
            item.reportLocation(data.status, "/opt/zolva", data.symbols)
            if (data.releasesLock) {
                compare(installerExecutor.lockHolder, "")
            }
            installerExecutor.ReleaseUserActionLock()
            if (data.reason === undefined) {
                compare(popup.count, 1)
                compare(popup.signalArguments[0][0], false)
                compare(warning.count, 0)
                return
            }
            compare(popup.count, 0)
            compare(warning.count, 1)
            compare(warning.signalArguments[0][0], Texts.cannotSetTargetLocation.arg(data.reason))
            compare(warning.signalArguments[0][1], "/opt/zolva")
        }
    }
}

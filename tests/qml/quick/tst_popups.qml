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
        id: exitComponent
        ExitConfirmationPopup { maxWidth: 800 }
    }
    Component {
        id: successComponent
        SuccessPopup {
            property int closeCount: 0
            maxWidth: 800
            messageHeader: "Finished"
            productDisplay: "Product One, v. 2.0"
            functionalButtonText: Texts.quitButton
            closeHandler: function () { closeCount++ }
        }
    }
    Component {
        id: warningComponent
        GeneralWarningPopup {
            maxWidth: 800
            messageHeader: "Cannot open the link"
            bodyText: "file:///home/someone/logs/product one.log"
        }
    }
    Component {
        id: actionComponent
        ActionConfirmationPopup {
            property int confirmCount: 0
            maxWidth: 800
            headerText: "Remove?"
            confirmText: Texts.actions.remove
            confirmCallback: function () { confirmCount++ }
        }
    }
    Component {
        id: eulaComponent
        EULAPopup { width: 1000; height: 600 }
    }
    Component {
        id: successWithErrorsComponent
        SuccessWithErrorsPopup { maxWidth: 800; messageHeader: "Installed"; productDisplay: "Product One, v. 2.0" }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Popups"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerData.InstallActionInProgress = false
            installerData.RollbackAvailable = false
            installerData.CurrentMode = InstallMode.Install
            installerData.OpenGetStartedGuide = false
            testSupport.setCurrentProduct("Product One", "2.0", "https://guide.example.test/start")
            testSupport.setLicence("", false)
            testSupport.setUserLog("")
            testSupport.clearOpenedUrls()
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        function show(component, properties) {
            const popup = createTemporaryObject(component, root, properties || {})
            verify(popup)
            popup.open()
            tryCompare(popup, "opened", true)
            return popup
        }

        function test_exitConfirmationFollowsTheRunningAction_data() {
            return [
                { tag: "no action", running: false, rollback: false, mode: InstallMode.Install,
                  header: Texts.exitConfirmationHeader, quit: Texts.quitButton, stay: Texts.cancelExit,
                  quitEnabled: true },
                { tag: "installing with rollback", running: true, rollback: true, mode: InstallMode.Install,
                  header: Texts.cancelConfirmationHeader, quit: Texts.cancelAndRevertButton,
                  stay: Texts.continueInstallation, quitEnabled: true },
                { tag: "installing without rollback", running: true, rollback: false, mode: InstallMode.Install,
                  header: Texts.cancelConfirmationHeader, quit: Texts.cancelAndRevertButton,
                  stay: Texts.continueInstallation, quitEnabled: false },
                { tag: "downloading with rollback", running: true, rollback: true, mode: InstallMode.Download,
                  header: Texts.downloadCancelConfirmationHeader, quit: Texts.stopDownloadButton,
                  stay: Texts.continueDownload, quitEnabled: true },
                { tag: "downloading without rollback", running: true, rollback: false, mode: InstallMode.Download,
                  header: Texts.downloadCancelConfirmationHeader, quit: Texts.stopDownloadButton,
                  stay: Texts.continueDownload, quitEnabled: false },
            ]
        }
        function test_exitConfirmationFollowsTheRunningAction(data) {
            installerData.CurrentMode = data.mode
            installerData.RollbackAvailable = data.rollback
            installerData.InstallActionInProgress = data.running
            const popup = show(exitComponent)
            const confirmed = spy(popup, "confirmed")
            const quit = popup.buttons.confirmButton
            const stay = popup.buttons.otherButton
            compare(popup.header.text, data.header)
            compare(popup.details.visible, data.running)
            compare(quit.text, data.quit)
            compare(quit.Accessible.name, AccessibleNames.quitButton)
            compare(stay.text, data.stay)
            compare(quit.enabled, data.quitEnabled)
            verify(quit.isSecondaryAction)
            verify(quit.mapToItem(root, 0, 0).x > stay.mapToItem(root, 0, 0).x, "the quitting button is rightmost")

            mouseClick(quit)
            compare(confirmed.count, data.quitEnabled ? 1 : 0)
            mouseClick(stay)
            tryCompare(popup, "visible", false)
            compare(confirmed.count, data.quitEnabled ? 1 : 0)
        }

        function test_exitConfirmationChangesWhileOpen() {
            const popup = show(exitComponent)
            const quit = popup.buttons.confirmButton
            verify(quit.enabled)
            installerData.InstallActionInProgress = true
            compare(quit.text, Texts.cancelAndRevertButton)
            verify(!quit.enabled, "the action started without rollback")
            installerData.RollbackAvailable = true
            verify(quit.enabled)
        }

        function test_successPopupAfterTheAction_data() {
            return [
                { tag: "installed", cancelled: false, mode: InstallMode.Install, finish: true },
                { tag: "installation cancelled", cancelled: true, mode: InstallMode.Install, finish: false },
                { tag: "repaired", cancelled: false, mode: InstallMode.Repair, finish: false },
            ]
        }
        function test_successPopupAfterTheAction(data) {
            installerData.CurrentMode = data.mode
            const popup = show(successComponent, { cancelStatus: data.cancelled })
            const confirmed = spy(popup, "confirmed")
            compare(popup.finishButton.visible, data.finish)
            // A cancelled action is no success: it has the warning mark.
            compare(String(popup.resultMark.source), data.cancelled ? "qrc:/img/alert-triangle-48x48.png"
                                                                    : "qrc:/img/check-48x48.png")
            compare(popup.getStartedRow.visible, data.finish, "the guide is offered only with Finish")
            compare(popup.functionalButton.isSecondaryAction, data.finish)
            keyClick(Qt.Key_Return)
            if (data.finish) {
                verify(popup.opened, "Return is no shortcut while Finish is shown")
                compare(popup.closeCount, 0)
                mouseClick(popup.finishButton)
                compare(confirmed.count, 1)
            } else {
                tryCompare(popup, "visible", false)
                compare(popup.closeCount, 1, "Return acted as the popup's button")
                compare(confirmed.count, 0)
            }
        }

        function test_successPopupReportsTheGuideWhenChosen_data() {
            return [{ tag: "guide chosen", choose: true }, { tag: "guide not chosen", choose: false }]
        }
        function test_successPopupReportsTheGuideWhenChosen(data) {
            const popup = show(successComponent)
            const gettingStarted = spy(popup, "gettingStarted")
            const row = popup.getStartedRow
            verify(row.visible)
            verify(!row.checked)
            if (data.choose) {
                mouseClick(row)
                verify(installerData.OpenGetStartedGuide)
                verify(row.checked)
            }
            mouseClick(popup.finishButton)
            compare(gettingStarted.count, data.choose ? 1 : 0)
        }

        function test_noGuideRowWithoutAGuide() {
            testSupport.setCurrentProduct("Product Two", "1.0", "")
            const popup = show(successComponent)
            verify(popup.finishButton.visible)
            verify(!popup.getStartedRow.visible)
        }

        function test_warningKeysAndCopy_data() {
            return [{ tag: "copying on", copy: true }, { tag: "copying off", copy: false }]
        }
        function test_warningKeysAndCopy(data) {
            testSupport.clearClipboard()
            const popup = show(warningComponent, { canCopyValue: data.copy })
            compare(popup.copyButton.visible, data.copy)
            keyClick(Qt.Key_Return)
            if (!data.copy) {
                tryCompare(popup, "visible", false)
                return
            }
            verify(popup.opened, "Return does not close a warning whose text can be copied")
            keyClick(Qt.Key_Space)
            verify(popup.opened)
            mouseClick(popup.copyButton)
            compare(testSupport.clipboardText(), "file:///home/someone/logs/product one.log")
            verify(popup.opened)
            mouseClick(popup.closeButton)
            tryCompare(popup, "visible", false)
        }

        function test_actionConfirmationForARemoval() {
            const popup = show(actionComponent, { removeAction: true })
            const confirm = popup.buttons.confirmButton
            const cancel = popup.buttons.otherButton
            verify(confirm.isSecondaryAction, "removing is the outlined button")
            verify(!cancel.isSecondaryAction)
            verify(confirm.mapToItem(root, 0, 0).x > cancel.mapToItem(root, 0, 0).x)
            compare(popup.detailsText.visible, false)
            mouseClick(confirm)
            compare(popup.confirmCount, 1)
            tryCompare(popup, "visible", false)
        }

        function test_theLicenceCanBeSavedOnlyWhenThereIsOne_data() {
            return [{ tag: "no licence", text: "", present: false },
                    { tag: "a licence file", text: "<p>The terms</p>", present: true },
                    { tag: "a licence given inline", text: "<p>Inline terms</p>", present: false }]
        }
        function test_theLicenceCanBeSavedOnlyWhenThereIsOne(data) {
            testSupport.setLicence(data.text, data.present)
            const popup = show(eulaComponent)
            const readable = data.text !== ""
            compare(popup.eulaText, data.text)
            compare(popup.shownText, readable ? data.text : Texts.eulaUnreadable, "what cannot be read says so")
            compare(popup.saveButton.enabled, readable)
            const saveRequested = spy(popup, "saveDialogRequested")
            mouseClick(popup.saveButton)
            compare(saveRequested.count, readable ? 1 : 0)
            mouseClick(popup.closeButton)
            tryCompare(popup, "visible", false)
        }

        function test_theLogLinkIsOpenedOrReported_data() {
            return [{ tag: "a log", log: "/home/someone/logs/product.log" }, { tag: "no log", log: "" }]
        }
        function test_theLogLinkIsOpenedOrReported(data) {
            testSupport.setUserLog(data.log)
            const popup = show(successWithErrorsComponent)
            const warning = spy(popup, "warningEncountered")
            mouseClick(popup.logButton)
            if (data.log !== "") {
                compare(testSupport.openedUrls, ["file://" + data.log])
                compare(warning.count, 0)
            } else {
                compare(testSupport.openedUrls.length, 0)
                compare(warning.count, 1)
                compare(warning.signalArguments[0][0], Texts.cannotOpenUrl)
                compare(warning.signalArguments[0][2], true)
            }
            verify(popup.opened, "only its buttons close it")
            keyClick(Qt.Key_Escape)
            verify(popup.opened)
        }

        function test_theDashboardButtonClosesAndAsksForTheInstalledProducts() {
            installerData.OpenGetStartedGuide = true
            const popup = show(successWithErrorsComponent)
            const dashboard = spy(popup, "dashboardRequested")
            const gettingStarted = spy(popup, "gettingStarted")
            mouseClick(popup.dashboardButton)
            tryCompare(popup, "visible", false)
            compare(gettingStarted.count, 1)
            compare(dashboard.count, 1)
        }

        function test_eachPopupOpensWithoutAWarning_data() {
            return ["ActionConfirmationPopup", "DownloadRetryPopup", "EULAPopup", "ExitConfirmationPopup",
                    "GeneralWarningPopup", "SuccessPopup", "SuccessWithErrorsPopup", "TextInputPopup"]
                .map(name => ({ tag: name, file: "qrc:/qml/" + name + ".qml" }))
        }
        function test_eachPopupOpensWithoutAWarning(data) {
            const component = Qt.createComponent(data.file)
            compare(component.status, Component.Ready, component.errorString())
            const popup = createTemporaryObject(component, root, { maxWidth: 800 })
            popup.open()
            tryCompare(popup, "opened", true)
            verify(popup.width > 0 && popup.height > 0)
            popup.close()
            tryCompare(popup, "visible", false)
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root

    SignalSpy {
        id: splashLoaded
        signalName: "splashLoaded"
    }

    TestCase {
        name: "MainWindow"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            installerExecutor.WindowSource = ""
            installerExecutor.IsPackageValid = true
            installerExecutor.IsAfterLoadingPrerequisitesExists = false
            installerExecutor.IsProductSpecified = true
            installerExecutor.CutShortNotes = []
            installerExecutor.ReleaseUserActionLock()
            installerExecutor.lockRequests = []
            installerExecutor.exitCode = ReturnCode.Success
            installerData.InstallActionInProgress = false
            installerData.RollbackAvailable = false
            installerData.CurrentMode = InstallMode.Install
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.setStartupPrerequisites([], [])
        }

        function openWindow() {
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            verify(window)
            tryCompare(window, "visible", true)
            return window
        }

        function pageName(window) {
            return window.content.item ? window.content.item.objectName : ""
        }

        // Whether the shown page ran its init(): the stand-in pages say so;
        // the installed-products page starts the update check.
        function initialised(window, updateChecksBefore) {
            const page = window.content.item
            if (page.initialised !== undefined) {
                return page.initialised
            }
            if (page.objectName === "ProductsOverview") {
                return testSupport.callCount("StartProductUpdateCheck") > updateChecksBefore
            }
            return page.objectName === "WelcomePage"
        }

        function test_theFirstPage_data() {
            return [
                { tag: "an invalid package, even with a product", valid: false, page: "InstallationFail",
                  exitCode: ReturnCode.Error, footer: true,
                  shows: page => page.errorList.count === 1 && page.errorList.itemAt(0).htmlText === "Ask us" },
                { tag: "criticals at start", afterLoading: true, criticals: ["Disk space"],
                  page: "PrerequisitesErrorPageAfterLoading", exitCode: ReturnCode.Error, footer: true,
                  shows: page => page.errors.criticalBlocks.count === 1 && page.errors.warningBlocks.count === 0 },
                { tag: "only warnings at start", afterLoading: true, warnings: ["Old system"],
                  page: "PrerequisitesErrorPageAfterLoading", exitCode: ReturnCode.Cancel, footer: true,
                  shows: page => page.errors.criticalBlocks.count === 0 && page.errors.warningBlocks.count === 1 },
                { tag: "a product to install", page: "WelcomePage", exitCode: ReturnCode.Cancel },
                { tag: "no product", productSpecified: false, page: "ProductsOverview", exitCode: ReturnCode.Cancel },
                { tag: "a product to modify", mode: InstallMode.Modify, page: "ProductsOverview",
                  exitCode: ReturnCode.Cancel },
            ]
        }
        function test_theFirstPage(data) {
            installerExecutor.IsPackageValid = data.valid !== false
            installerExecutor.IsAfterLoadingPrerequisitesExists = data.afterLoading === true
            installerExecutor.IsProductSpecified = data.productSpecified !== false
            if (data.mode !== undefined) {
                installerData.CurrentMode = data.mode
            }
            testSupport.setStartupPrerequisites(data.criticals || [], data.warnings || [])
            testSupport.setUserErrors("Ask us", [])
            compare(installerData.CriticalPrerequisites.length, (data.criticals || []).length)
            const updateChecks = testSupport.callCount("StartProductUpdateCheck")
            const window = openWindow()
            compare(pageName(window), data.page)
            // A real page shows what it is for, or that it ran its init().
            verify(data.shows ? data.shows(window.content.item) : initialised(window, updateChecks))
            compare(installerExecutor.exitCode, data.exitCode)
            compare(window.footer.item !== null, data.footer === true)
            if (data.afterLoading) {
                const hasCriticals = data.criticals !== undefined
                compare(window.footer.item.quitButton.visible, hasCriticals)
                compare(window.footer.item.forwardButton.visible, !hasCriticals)
            }
        }

        function test_reloadingTheShownPageMakesAFreshOne() {
            const window = openWindow()
            const first = window.content.item
            window.loadPageContent(InstallerPage.Welcome)
            verify(window.content.item !== first)
            compare(pageName(window), "WelcomePage")
        }

        function test_aSecondClickWhileTheLockIsHeldStartsNothing() {
            installerExecutor.IsAfterLoadingPrerequisitesExists = true
            const window = openWindow()
            compare(pageName(window), "PrerequisitesErrorPageAfterLoading")
            const forward = window.footer.item.forwardButton
            verify(installerExecutor.AcquireUserActionLock("Someone else"))
            mouseClick(forward)
            compare(installerExecutor.lockRequests[installerExecutor.lockRequests.length - 1],
                    "PrerequisitesAfterLoading->forward")
            compare(pageName(window), "PrerequisitesErrorPageAfterLoading")
            compare(installerExecutor.lockHolder, "Someone else")
            installerExecutor.ReleaseUserActionLock()
            mouseClick(forward)
            compare(pageName(window), "WelcomePage")
            compare(installerExecutor.lockHolder, "", "loading the page released the lock")
        }

        function test_closingDuringAnActionWithoutRollbackDoesNothing() {
            const window = openWindow()
            installerData.InstallActionInProgress = true
            verify(!window.header.closeButton.enabled)
            const rollbacks = testSupport.callCount("StartRollback")
            window.close()
            verify(window.visible)
            verify(!window.exitConfirmation.visible)
            compare(testSupport.callCount("StartRollback"), rollbacks)
        }

        function test_quittingDuringAnActionRollsBackOnce() {
            const window = openWindow()
            installerData.InstallActionInProgress = true
            installerData.RollbackAvailable = true
            verify(window.header.closeButton.enabled)
            window.close()
            tryCompare(window.exitConfirmation, "opened", true)
            verify(window.visible)
            const rollbacks = testSupport.callCount("StartRollback")
            mouseClick(window.exitConfirmation.buttons.confirmButton)
            compare(testSupport.callCount("StartRollback"), rollbacks + 1)
            tryCompare(window.exitConfirmation, "visible", false)
            verify(window.visible, "the result of the rollback closes the window")
            window.close()
            compare(testSupport.callCount("StartRollback"), rollbacks + 1, "a second close starts nothing more")
            verify(window.visible)
        }

        function test_closingOutsideAnActionAsksFirst() {
            const window = openWindow()
            window.close()
            tryCompare(window.exitConfirmation, "opened", true)
            verify(window.visible)
            mouseClick(window.exitConfirmation.buttons.confirmButton)
            tryCompare(window, "visible", false)
        }

        function test_theBusyOverlayHoldsUntilTheCheckIsDone() {
            const window = openWindow()
            const overlay = window.busyOverlay
            verify(!overlay.visible, "hidden when the window is made")
            installerData.costlyActionStarted()
            tryCompare(overlay, "opened", true)
            mouseClick(window.content)
            verify(overlay.visible, "a click beside it does not close it")
            installerData.checkIdeFinished(false)
            verify(overlay.visible, "prerequisites are still to be shown")
            installerData.checkIdeFinished(true)
            tryCompare(overlay, "visible", false)
        }

        function test_theDependencyWarningKeepsUnlessRemovalIsChosen() {
            const window = openWindow()
            const warning = window.dependencyWarning
            installerData.notifyAboutDependencies([], ["Compiler", "Debugger"], [])
            tryCompare(warning, "opened", true)
            compare(warning.required, ["Compiler", "Debugger"])
            compare(warning.recommended, [])
            verify(warning.removeButton.mapToItem(null, 0, 0).x > warning.keepButton.mapToItem(null, 0, 0).x,
                   "removing stands rightmost")
            const deselections = testSupport.callCount("DeselectComponent")
            mouseClick(warning.keepButton)
            tryCompare(warning, "visible", false)
            compare(testSupport.callCount("DeselectComponent"), deselections)
        }

        function test_eachResultReachesItsPopupOrTheFailurePage_data() {
            return [
                { tag: "installed", status: ExecutionStatus.Success, popup: "success",
                  header: Texts.successfulInstall, button: Texts.goToInstalledProducts, then: "ProductsOverview" },
                { tag: "downloaded", status: ExecutionStatus.Success, mode: InstallMode.Download, popup: "success",
                  header: Texts.successfulDownload, button: Texts.quitButton, then: "closed" },
                { tag: "installed with errors", status: ExecutionStatus.SuccessWithFail, popup: "errors",
                  header: Texts.successfulAction.arg(Texts.actionInstalled) },
                { tag: "cancelled", status: ExecutionStatus.Cancel, popup: "success",
                  header: Texts.installationCancelled, button: Texts.quitButton, then: "closed", cancel: true,
                  footer: Texts.installationCancelledDetails },
                { tag: "download cancelled", status: ExecutionStatus.Cancel, mode: InstallMode.Download,
                  popup: "success", header: Texts.downloadCancelled, button: Texts.quitButton, then: "closed",
                  cancel: true, footer: Texts.downloadCancelledDetails },
                { tag: "failed", status: ExecutionStatus.Fail, page: "InstallationFail" },
                { tag: "rolled back", status: ExecutionStatus.Rollback, page: "InstallationFail" },
                { tag: "unknown", status: ExecutionStatus.Unknown, page: "WelcomePage" },
            ]
        }
        function test_eachResultReachesItsPopupOrTheFailurePage(data) {
            const window = openWindow()
            if (data.mode !== undefined) {
                installerData.CurrentMode = data.mode
            }
            installerData.InstallActionInProgress = true
            testSupport.completeAction(data.status)
            verify(!installerData.InstallActionInProgress)
            const success = window.successPopup
            const errors = window.successWithErrorsPopup
            if (data.popup === undefined) {
                verify(!success.visible)
                verify(!errors.visible)
                compare(pageName(window), data.page)
                return
            }
            const popup = data.popup === "success" ? success : errors
            tryCompare(popup, "opened", true)
            compare(popup.messageHeader, data.header)
            compare(popup.productDisplay, Texts.productDisplayFormat.arg("Product One")
                                                                  .arg(installerData.CurrentProduct.GetVersion()))
            if (data.popup !== "success") {
                return
            }
            compare(success.cancelStatus, data.cancel === true)
            compare(success.messageFooter, data.footer === undefined ? "" : data.footer)
            compare(success.functionalButton.text, data.button)
            mouseClick(success.functionalButton)
            if (data.then === "closed") {
                tryCompare(window, "visible", false)
            } else {
                tryCompare(window, "currentPageDashboard", true)
                compare(pageName(window), data.then)
            }
        }

        // Asked to stop, by the question or by a signal, the progress page
        // says that the action stops and what the stop does. A signal asks
        // nothing (it closes an open question) and nobody is there to answer
        // the result: the action's end closes the window.
        function test_aStoppingActionsPageSaysSoAndASignalsStopEndsTheRun_data() {
            return [
                { tag: "installation by the question", mode: InstallMode.Install, page: InstallerPage.Install,
                  heading: Texts.cancellingInstallation, details: Texts.cancelConfirmationDetails, signal: false },
                { tag: "installation by a signal", mode: InstallMode.Install, page: InstallerPage.Install,
                  heading: Texts.cancellingInstallation, details: Texts.cancelConfirmationDetails, signal: true },
                { tag: "removal by a signal", mode: InstallMode.Remove, page: InstallerPage.Remove,
                  heading: Texts.cancellingRemoval, details: Texts.removalCancelConfirmationDetails, signal: true },
                { tag: "download by a signal", mode: InstallMode.Download, page: InstallerPage.Download,
                  heading: Texts.cancellingDownload, details: Texts.downloadCancelConfirmationDetails, signal: true },
            ]
        }
        function test_aStoppingActionsPageSaysSoAndASignalsStopEndsTheRun(data) {
            installerData.CurrentMode = data.mode
            const window = openWindow()
            testSupport.startInstallationOf(["Compiler"])
            window.loadPageContent(data.page)
            const page = window.content.item
            compare(page.objectName, "ProgressOverview")
            installerData.InstallActionInProgress = true
            installerData.RollbackAvailable = true
            const running = page.heading.text
            verify(!page.stoppingNote.visible)
            window.close()
            tryCompare(window.exitConfirmation, "opened", true)
            const rollbacks = testSupport.callCount("StartRollback")
            if (data.signal) {
                verify(window.stopOnSignal(), "an action is being stopped")
            } else {
                mouseClick(window.exitConfirmation.buttons.confirmButton)
            }
            compare(testSupport.callCount("StartRollback"), rollbacks + 1)
            tryCompare(window.exitConfirmation, "visible", false)
            compare(page.heading.text, data.heading)
            verify(page.heading.text !== running)
            verify(page.stoppingNote.visible)
            compare(page.stoppingNote.text, data.details + (data.signal ? " " + Texts.stoppedBySignal : ""))
            testSupport.completeAction(ExecutionStatus.Cancel)
            compare(page.heading.text, window.results.heading(data.mode, ExecutionStatus.Cancel))
            verify(!page.stoppingNote.visible)
            if (data.signal) {
                tryCompare(window, "visible", false)
                verify(!window.successPopup.visible, "no result waits for an answer")
            } else {
                tryCompare(window.successPopup, "opened", true)
                verify(window.visible)
            }
        }

        // What the start finished of removals that earlier runs began is
        // told over the first page; without any, nothing is.
        function test_theStartTellsWhatItFinishedOfEarlierRuns_data() {
            return [
                { tag: "nothing finished", notes: [] },
                { tag: "two removals", notes: ["The first is completed.", "The second could not be completed."] },
            ]
        }
        function test_theStartTellsWhatItFinishedOfEarlierRuns(data) {
            installerExecutor.IsProductSpecified = false
            installerExecutor.CutShortNotes = data.notes
            const window = openWindow()
            compare(pageName(window), "ProductsOverview")
            if (data.notes.length === 0) {
                verify(!window.warningPopup.visible)
                return
            }
            tryCompare(window.warningPopup, "opened", true)
            compare(window.warningPopup.messageHeader, Texts.earlierRunsFinished)
            compare(window.warningPopup.bodyText, data.notes.join("\n"))
        }

        function test_aSignalWhileNoActionRunsClosesTheWindowAtOnce() {
            const window = openWindow()
            const rollbacks = testSupport.callCount("StartRollback")
            verify(!window.stopOnSignal())
            tryCompare(window, "visible", false)
            verify(!window.exitConfirmation.visible, "nothing was asked")
            compare(testSupport.callCount("StartRollback"), rollbacks)
        }

        // Once an action has ended, its page says how, and the result box
        // stands in place of the finished bars: it hides neither the heading
        // nor a line of the component list, and ends above the footer.
        function test_anEndedActionsPageSaysSoAndItsBoxCoversNothing_data() {
            return [
                { tag: "installed", mode: InstallMode.Install, page: InstallerPage.Install,
                  status: ExecutionStatus.Success, heading: Texts.successfulInstall, popup: "success", lines: 3 },
                { tag: "modified", mode: InstallMode.Modify, page: InstallerPage.Modify,
                  status: ExecutionStatus.Success, heading: Texts.successfulModify, popup: "success", lines: 0 },
                { tag: "installed with errors", mode: InstallMode.Install, page: InstallerPage.Install,
                  status: ExecutionStatus.SuccessWithFail, heading: Texts.successfulAction.arg(Texts.actionInstalled),
                  popup: "errors", lines: 3 },
                { tag: "installation cancelled", mode: InstallMode.Install, page: InstallerPage.Install,
                  status: ExecutionStatus.Cancel, heading: Texts.installationCancelled, popup: "success", lines: 3,
                  installed: 1 },
                { tag: "repaired", mode: InstallMode.Repair, page: InstallerPage.Repair,
                  status: ExecutionStatus.Success, heading: Texts.successfulRepair, popup: "success", lines: 0 },
                { tag: "removed", mode: InstallMode.Remove, page: InstallerPage.Remove,
                  status: ExecutionStatus.Success, heading: Texts.successfulRemove, popup: "success", lines: 0 },
            ]
        }
        function test_anEndedActionsPageSaysSoAndItsBoxCoversNothing(data) {
            installerData.CurrentMode = data.mode
            const window = openWindow()
            testSupport.startInstallationOf(["Compiler", "Debugger", "Profiler"])
            window.loadPageContent(data.page)
            const page = window.content.item
            compare(page.objectName, "ProgressOverview")
            const running = page.heading.text
            verify(running !== data.heading)
            const installed = data.installed === undefined ? 3 : data.installed
            testSupport.beginOperation(installed)
            if (installed < data.lines) {
                page.componentList.forceLayout()
                tryVerify(() => page.componentList.itemAtIndex(installed).spinner.visible)
            }
            installerData.InstallActionInProgress = true
            testSupport.completeAction(data.status)
            compare(page.heading.text, data.heading)
            compare(page.heading.Accessible.name, data.heading)
            const popup = data.popup === "success" ? window.successPopup : window.successWithErrorsPopup
            tryCompare(popup, "opened", true)
            compare(page.componentList.count, data.lines)
            verifyTheBoxCoversNothing(window, page, popup)
            for (let i = 0; i < data.lines; ++i) {
                verify(!page.componentList.itemAtIndex(i).spinner.visible, "nothing is being installed on line " + i)
            }
        }

        // The box stands between the page's heading and the footer and
        // clear of every line of the component list, in place of the bars.
        function verifyTheBoxCoversNothing(window, page, popup) {
            const list = page.componentList
            list.forceLayout()
            const place = (item) => {
                const top = item.mapToItem(null, 0, 0).y
                return { top: top, bottom: top + item.height }
            }
            const box = () => ({ top: popup.y, bottom: popup.y + popup.height })
            tryVerify(() => place(page.heading).bottom <= box().top
                            && box().bottom <= window.footer.mapToItem(null, 0, 0).y, 5000,
                      "the box at " + box().top + ".." + box().bottom + " lies between the heading, ending at "
                      + place(page.heading).bottom + ", and the footer")
            verify(!page.downloadBar.visible && !page.operationsBar.visible, "the bars give way to the box")
            for (let i = 0; i < list.count; ++i) {
                const line = place(list.itemAtIndex(i))
                verify(line.top >= box().bottom || line.bottom <= box().top,
                       "line " + i + " at " + line.top + ".." + line.bottom + " is clear of the box at "
                       + box().top + ".." + box().bottom)
            }
        }

        // The question before cancelling a run stands in place of the bars
        // too, and gives them back when the run goes on.
        function test_theCancelQuestionCoversNoLineOfTheProgressPage() {
            const window = openWindow()
            testSupport.startInstallationOf(["Compiler", "Debugger", "Profiler"])
            window.loadPageContent(InstallerPage.Install)
            const page = window.content.item
            testSupport.beginOperation(0)
            installerData.InstallActionInProgress = true
            installerData.RollbackAvailable = true
            window.close()
            tryCompare(window.exitConfirmation, "opened", true)
            verifyTheBoxCoversNothing(window, page, window.exitConfirmation)
            mouseClick(window.exitConfirmation.buttons.otherButton)
            tryCompare(window.exitConfirmation, "visible", false)
            verify(page.downloadBar.visible && page.operationsBar.visible, "the bars are back")
            compare(page.heading.text, Texts.installationInProgress)
            testSupport.completeAction(ExecutionStatus.Cancel)
        }

        function test_aRepairConfirmationAfterADismissedRemoval() {
            installerExecutor.IsProductSpecified = false
            const window = openWindow()
            const page = window.content.item
            const confirmation = window.actionConfirmation
            page.actionRequested("product action", { product: null, action: InstallMode.Remove, text: "Remove" })
            tryCompare(confirmation, "opened", true)
            compare(confirmation.details, Texts.thisActionCannotBeReversed)
            verify(confirmation.removeAction)
            mouseClick(confirmation.buttons.otherButton)
            tryCompare(confirmation, "visible", false)
            compare(installerExecutor.lockHolder, "", "a dismissed confirmation takes no lock")

            page.actionRequested("product action", { product: null, action: InstallMode.Repair, text: "Repair" })
            tryCompare(confirmation, "opened", true)
            compare(confirmation.headerText, Texts.actionConfirmationHeader.arg(Texts.repairThisProduct))
            compare(confirmation.details, "")
            verify(!confirmation.detailsText.visible)
            verify(!confirmation.removeAction)
            const actions = testSupport.callCount("SetActiveProductFromModel")
            mouseClick(confirmation.buttons.confirmButton)
            compare(installerExecutor.lockHolder, "RepairAction")
            compare(testSupport.callCount("SetActiveProductFromModel"), actions + 1)
        }

        function test_otherProductActionsStartAtOnceUnderTheirLock() {
            installerExecutor.IsProductSpecified = false
            const window = openWindow()
            const actions = testSupport.callCount("SetActiveProductFromModel")
            window.content.item.actionRequested("product action", { product: null, action: InstallMode.Modify,
                                                                     text: "Modify" })
            verify(!window.actionConfirmation.visible)
            compare(installerExecutor.lockHolder, "ModifyAction")
            compare(testSupport.callCount("SetActiveProductFromModel"), actions + 1)
            window.content.item.actionRequested("product action", { product: null, action: InstallMode.Download,
                                                                     text: "Download" })
            compare(testSupport.callCount("SetActiveProductFromModel"), actions + 1, "the lock is still held")
        }

        function test_tabLeadsFromTheWindowButtonsIntoThePageAndTheFooter() {
            installerExecutor.IsPackageValid = false
            const window = openWindow()
            const quit = window.footer.item.quitButton
            window.requestActivate()
            tryCompare(window, "active", true)
            window.header.closeButton.forceActiveFocus()
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(window.content.item.faqsLink.activeFocus, "the page's first focus item comes first")
            window.header.minimizeButton.forceActiveFocus()
            testSupport.keyClick(window, Qt.Key_Backtab, Qt.ShiftModifier)
            verify(quit.activeFocus, "backwards, the footer's last item comes first")
        }

        // The proxy page holds its footer's Retry back while the port is
        // out of range: the installer would try without the port and then
        // say it used these settings.
        function test_theProxyRetryWaitsForAValidPort() {
            const window = openWindow()
            window.loadPageContent(InstallerPage.Proxy)
            const page = window.content.item
            const footer = window.footer.item
            tryVerify(() => page && footer && footer.refreshButton !== undefined)
            verify(footer.refreshButton.enabled, "the system's settings can be tried")
            mouseClick(page.customButton)
            page.portField.text = "70000"
            tryCompare(footer.refreshButton, "enabled", false)
            const retries = testSupport.callCount("CheckInternetConnection")
            mouseClick(footer.refreshButton)
            compare(testSupport.callCount("CheckInternetConnection"), retries, "a held-back Retry tries nothing")
            page.portField.text = "8080"
            tryCompare(footer.refreshButton, "enabled", true)
        }

        // Before any control has the focus, Tab starts with the page and
        // Backtab with the footer, not with the window's own buttons.
        function test_theFirstTabGoesToThePage() {
            installerExecutor.IsPackageValid = false
            const window = openWindow()
            window.requestActivate()
            tryCompare(window, "active", true)
            window.defaultFocusItem.forceActiveFocus()
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(window.content.item.faqsLink.activeFocus, "the page's first focus item comes first")
            window.defaultFocusItem.forceActiveFocus()
            testSupport.keyClick(window, Qt.Key_Backtab, Qt.ShiftModifier)
            verify(window.footer.item.quitButton.activeFocus, "backwards, the footer's last item")
        }

        // A popup gives the focus back to the control that opened it.
        function test_afterAPopupTheFocusIsBackOnItsOpener() {
            installerExecutor.IsPackageValid = false
            const window = openWindow()
            window.requestActivate()
            tryCompare(window, "active", true)
            const opener = window.content.item.installationGuideLink
            opener.forceActiveFocus()
            window.warningPopup.open()
            tryCompare(window.warningPopup, "opened", true)
            window.warningPopup.close()
            tryCompare(window.warningPopup, "visible", false)
            verify(opener.activeFocus, "the opener has the focus again")
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(window.content.item.developerForumsLink.activeFocus, "Tab goes on from the opener")
        }

        // A link the installer cannot open (this one is no valid address) is
        // named in the window's warning, with its address to copy, whether it
        // is clicked or chosen with the keyboard.
        function test_aLinkThatCannotBeOpenedIsNamedInAWarning_data() {
            return [
                { tag: "link in an error", address: "https://[broken",
                  activate: (window, page) => page.errorList.itemAt(1).linkActivated("https://[broken") },
                { tag: "link in an error by key", address: "https://[broken",
                  activate: (window, page) => {
                      page.developerForumsLink.forceActiveFocus()
                      testSupport.keyClick(window, Qt.Key_Tab)
                      testSupport.keyClick(window, Qt.Key_Tab)
                      verify(page.errorList.itemAt(1).activeFocus)
                      testSupport.keyClick(window, Qt.Key_Enter)
                  } },
            ]
        }
        function test_aLinkThatCannotBeOpenedIsNamedInAWarning(data) {
            installerExecutor.IsPackageValid = false
            testSupport.setUserErrors("Ask <a href=\"https://help.example/support\">us</a>.",
                                      ["See <a href=\"https://[broken\">the notes</a>."])
            testSupport.clearOpenedUrls()
            const window = openWindow()
            window.requestActivate()
            tryCompare(window, "active", true)
            verify(!window.warningPopup.visible)
            data.activate(window, window.content.item)
            tryCompare(window.warningPopup, "opened", true)
            compare(window.warningPopup.messageHeader, Texts.cannotOpenUrl)
            compare(window.warningPopup.bodyText, data.address)
            verify(window.warningPopup.canCopyValue, "the address can be copied")
            compare(testSupport.openedUrls, [])
        }

        function test_aLicenceThatCannotBeSavedIsReported() {
            const window = openWindow()
            const input = window.textInputPopup
            window.eulaPopup.saveDialogRequested(true)
            tryCompare(input, "opened", true)
            compare(input.dialogHeader, Texts.saveFileAs)
            compare(input.buttonText, Texts.saveButton)
            input.inputText = "/nowhere/licence.txt"
            input.submit()
            compare(testSupport.lastArgument("SaveEulaAs"), "/nowhere/licence.txt")
            tryCompare(window.warningPopup, "opened", true)
            compare(window.warningPopup.messageHeader, Texts.saveFileError)
            compare(window.warningPopup.bodyText, "/nowhere/licence.txt")
            verify(input.visible, "the file name can be corrected")
        }

        function test_theFooterOpensAndClosesTheLocationPopup() {
            installerExecutor.IsPackageValid = false
            const window = openWindow()
            const input = window.textInputPopup
            window.footer.item.locationChangeRequested(true)
            tryCompare(input, "opened", true)
            compare(input.dialogHeader, Texts.installationLocation)
            compare(input.inputText, installerData.InstallationLocation)
            window.footer.item.locationChangeRequested(false)
            tryCompare(input, "visible", false)
        }

        function test_aFramelessWindowKeepsWithinItsLimits() {
            const window = openWindow()
            window.width = 10
            tryCompare(window, "width", Sizes.windowMinimumWidth)
            window.height = 10
            tryCompare(window, "height", Sizes.windowMinimumHeight)
            window.width = Screen.width + 500
            tryCompare(window, "width", Screen.width)
        }

        function test_aBrokenSplashPictureStillLeadsToTheMainWindow() {
            ignoreWarning(/no-such-picture/)
            installerExecutor.Splashscreen = "qrc:/img/no-such-picture.png"
            installerExecutor.WindowSource = "qrc:/qml/Splashscreen.qml"
            const component = Qt.createComponent("qrc:/qml/WindowLoader.qml")
            compare(component.status, Component.Ready, component.errorString())
            const windowLoader = createTemporaryObject(component, root)
            splashLoaded.target = windowLoader
            splashLoaded.clear()
            tryCompare(windowLoader.loader, "status", Loader.Ready)
            windowLoader.onEventLoopStarted()
            splashLoaded.wait()
            installerExecutor.WindowSource = "qrc:/qml/MainWindow.qml"
            tryCompare(windowLoader.loader, "status", Loader.Ready)
            const window = windowLoader.loader.item
            tryCompare(window, "visible", true)
            compare(pageName(window), "WelcomePage")
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

// The main window driven by the keyboard alone: where Tab goes, where the
// focus is after a page change, and the way back from a failed action.
Item {
    id: root

    TestCase {
        name: "Keyboard"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            installerExecutor.WindowSource = ""
            installerExecutor.IsPackageValid = true
            installerExecutor.IsAfterLoadingPrerequisitesExists = false
            installerExecutor.IsProductSpecified = true
            installerExecutor.ReleaseUserActionLock()
            installerExecutor.lockRequests = []
            installerData.InstallActionInProgress = false
            installerData.RollbackAvailable = false
            installerData.CurrentMode = InstallMode.Install
            installerData.EulaAccepted = false
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.setStartupPrerequisites([], [])
            testSupport.setLicence("The terms", true)
        }

        function openWindow() {
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            verify(window)
            tryCompare(window, "visible", true)
            window.requestActivate()
            tryCompare(window, "active", true)
            // The window's focus comes with its activation (later than its
            // active flag on the first window of a test run).
            tryVerify(() => window.activeFocusItem !== null, 5000, "the window has a focused item")
            return window
        }

        // What has the keyboard: the focused item and, in a text with
        // links, which of its links.
        function focusState(window) {
            const item = window.activeFocusItem
            return { item: item, link: item && item.currentLink !== undefined ? item.currentLink : -1 }
        }
        function sameState(a, b) {
            return a.item === b.item && a.link === b.link
        }
        function windowButtons(window) {
            return [window.header.minimizeButton, window.header.maximizeButton, window.header.closeButton]
        }

        // Presses Tab (or Backtab) from the default focus item until the
        // focus comes back to where the round began; every stop must move
        // the focus to a control that is shown and enabled.
        function tabRound(window, backwards) {
            window.defaultFocusItem.forceActiveFocus()
            const stops = []
            for (let press = 0; press < 60; ++press) {
                const before = focusState(window)
                if (backwards) {
                    testSupport.keyClick(window, Qt.Key_Backtab, Qt.ShiftModifier)
                } else {
                    testSupport.keyClick(window, Qt.Key_Tab)
                }
                const now = focusState(window)
                verify(!sameState(now, before), "Tab moved on from " + before.item + " (stop " + press + ")")
                verify(now.item && now.item.visible && now.item.enabled, "stop " + press + " is a usable control")
                if (stops.length > 0 && sameState(now, stops[0])) {
                    return stops
                }
                stops.push(now)
            }
            fail("Tab never came back to " + stops[0].item)
        }
        function inside(outer, item) {
            for (let up = item; up && outer; up = up.parent) {
                if (up === outer) {
                    return true
                }
            }
            return false
        }
        function reaches(stops, item, link) {
            return stops.some(stop => stop.item === item && (link === undefined || stop.link === link))
        }

        // Tab goes round every control of the page, its footer and the
        // window's buttons, passing over what is disabled, forwards and
        // backwards.
        function test_tabPassesOverDisabledControlsAndReachesTheRest_data() {
            const entry = "Not enough disk space: see <a href=\"https://help.example/disk\">how to free some</a>"
                        + " or <a href=\"https://help.example/move\">another folder</a>."
            return [
                { tag: "a failing check (its way forward disabled)", page: InstallerPage.Prerequisites,
                  criticals: [entry],
                  reached: (w) => [[w.footer.item.refreshButton], [w.footer.item.navigation.backButton],
                                   [w.content.item.errors.criticalBlocks.itemAt(0).children[0], 0],
                                   [w.content.item.errors.criticalBlocks.itemAt(0).children[0], 1]],
                  passed: (w) => [w.footer.item.navigation.forwardButton] },
                { tag: "a port out of range (Retry disabled)", page: InstallerPage.Proxy,
                  prepare: (w) => { mouseClick(w.content.item.customButton)
                                    w.content.item.portField.text = "70000" },
                  reached: (w) => [[w.footer.item.quitButton], [w.content.item.portField]],
                  passed: (w) => [w.footer.item.refreshButton] },
                { tag: "an action that cannot be rolled back (Close disabled)", page: InstallerPage.Install,
                  running: true,
                  reached: (w) => [[w.header.maximizeButton], [w.header.minimizeButton]],
                  passed: (w) => [w.header.closeButton] },
                { tag: "a licence not yet accepted (Continue disabled)", page: InstallerPage.Welcome,
                  reached: (w) => [[w.content.item.modeSelection.licenceBox],
                                   [w.content.item.modeSelection.licenceLink]],
                  passed: (w) => [w.content.item.modeSelection.continueButton,
                                  w.content.item.modeSelection.customizeButton] },
            ]
        }
        function test_tabPassesOverDisabledControlsAndReachesTheRest(data) {
            testSupport.setStartupPrerequisites(data.criticals || [], [])
            const window = openWindow()
            window.loadPageContent(data.page)
            if (data.prepare) {
                data.prepare(window)
            }
            if (data.running) {
                installerData.InstallActionInProgress = true
                verify(!window.header.closeButton.enabled)
            }
            for (const backwards of [false, true]) {
                const stops = tabRound(window, backwards)
                for (const wanted of data.reached(window)) {
                    verify(reaches(stops, wanted[0], wanted[1]),
                           (backwards ? "Backtab" : "Tab") + " reaches " + wanted[0] + " " + (wanted[1] || ""))
                }
                for (const passed of data.passed(window)) {
                    verify(!passed.enabled, passed + " is disabled")
                    verify(!reaches(stops, passed), passed + " is passed over")
                }
            }
        }

        // A new page takes the keyboard: under keyboard control its own
        // choice or its first control has the focus; after a mouse click the
        // first Tab goes to it. Never do the window's buttons come first.
        function test_afterAPageChangeTheFocusIsOnTheNewPage_data() {
            return [
                { tag: "to a failing check", page: InstallerPage.Prerequisites, criticals: ["No disk space"],
                  focused: (w) => w.footer.item.refreshButton },
                { tag: "to the proxy settings", page: InstallerPage.Proxy,
                  focused: (w) => w.footer.item.refreshButton },
                { tag: "to the failure page", page: InstallerPage.InstallationFail,
                  focused: (w) => w.footer.item.quitButton },
                { tag: "to the consent page", page: InstallerPage.ZolvaSIP,
                  focused: (w) => w.content.item.consentButton },
                { tag: "to the welcome page", page: InstallerPage.Welcome,
                  focused: (w) => w.content.item.modeSelection.licenceBox },
                // Its init() chooses no control: the first one of the page.
                { tag: "to the installed products", page: InstallerPage.Dashboard, products: true,
                  focused: (w) => w.content.item.firstItemInFocusChain() },
            ]
        }
        function test_afterAPageChangeTheFocusIsOnTheNewPage(data) {
            testSupport.setStartupPrerequisites(data.criticals || [], [])
            testSupport.clearInstalledProducts()
            if (data.products) {
                testSupport.addInstalledProduct("suite", "Suite", "1.0", { Documentation: "https://docs.example" },
                                                "")
            }
            const window = openWindow()
            for (const keyboard of [true, false]) {
                // The focus is on a control of the page that goes.
                window.loadPageContent(InstallerPage.InstallationFail)
                window.footer.item.quitButton.forceActiveFocus(Qt.TabFocusReason)
                verify(window.keyboardControl)
                window.keyboardControl = keyboard
                window.loadPageContent(data.page)
                if (keyboard) {
                    verify(data.focused(window).activeFocus, "the page's control " + data.focused(window)
                           + " has the focus, not " + window.activeFocusItem)
                } else {
                    verify(window.defaultFocusItem.activeFocus, "the default item, not " + window.activeFocusItem)
                    testSupport.keyClick(window, Qt.Key_Tab)
                    verify(inside(window.content.item, window.activeFocusItem)
                           || inside(window.footer.item, window.activeFocusItem),
                           "the first Tab goes to the page, not " + window.activeFocusItem)
                }
                verify(!windowButtons(window).includes(window.activeFocusItem))
            }
        }

        // An action started from the installed products that fails leads
        // back to them from its failure page; one started from the wizard
        // only quits.
        function test_aFailedActionFromTheInstalledProductsLeadsBackToThem_data() {
            return [
                { tag: "from the wizard", fromDashboard: false },
                { tag: "from the installed products", fromDashboard: true },
            ]
        }
        function test_aFailedActionFromTheInstalledProductsLeadsBackToThem(data) {
            installerExecutor.IsProductSpecified = !data.fromDashboard
            installerData.CurrentMode = data.fromDashboard ? InstallMode.Modify : InstallMode.Install
            const window = openWindow()
            if (data.fromDashboard) {
                compare(pageName(window), "ProductsOverview")
                installerData.SetActionFromDashboard()
            }
            window.loadPageContent(InstallerPage.Modify)
            window.keyboardControl = true
            installerData.InstallActionInProgress = true
            testSupport.completeAction(ExecutionStatus.Fail)
            compare(pageName(window), "InstallationFail")
            const footer = window.footer.item
            compare(footer.installedProductsButton.visible, data.fromDashboard)
            verify(footer.quitButton.visible)
            if (!data.fromDashboard) {
                verify(footer.quitButton.activeFocus)
                return
            }
            verify(footer.installedProductsButton.activeFocus, "the way back has the keyboard, not " + window.activeFocusItem)
            const reloads = testSupport.callCount("Reload")
            testSupport.keyClick(window, Qt.Key_Return)
            compare(pageName(window), "ProductsOverview")
            verify(window.currentPageDashboard)
            compare(testSupport.callCount("Reload"), reloads + 1, "the installer is reloaded")
            verify(window.visible)
        }

        function pageName(window) {
            return window.content.item ? window.content.item.objectName : ""
        }
    }
}

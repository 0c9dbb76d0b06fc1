import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 600

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "InstalledProducts"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            testSupport.clearInstalledProducts()
            testSupport.setUpdateCheckInProgress(false)
            testSupport.setProductLocation("/opt/zolva/suite")
            testSupport.clearOpenedUrls()
            installerExecutor.ReleaseUserActionLock()
            installerExecutor.lockRequests = []
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }
        function openPage() {
            const component = Qt.createComponent("qrc:/qml/ProductsOverview.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            page.init()
            waitForRendering(page)
            return page
        }
        function card(page, row) {
            const found = page.cards.itemAt(row)
            verify(found, "card " + row)
            return found
        }

        function test_enteringStartsTheUpdateCheckAndLeavesTheProduct() {
            const checks = testSupport.callCount("StartProductUpdateCheck")
            const clears = testSupport.callCount("ClearActiveProduct")
            verify(!installerData.IsActionFromDashboard())
            const page = openPage()
            compare(testSupport.callCount("StartProductUpdateCheck"), checks + 1)
            verify(installerData.IsActionFromDashboard())
            compare(testSupport.callCount("ClearActiveProduct"), clears + 1)
            verify(!page.updateCheckRow.visible)
            testSupport.setUpdateCheckInProgress(true)
            verify(page.updateCheckRow.visible)
            compare(page.updateSpinner.fillValue, 0.3)
            tryVerify(() => page.updateSpinner.rotation > 0, 5000, "the spinner turns while the check runs")
        }

        function test_theListOrItsEmptyNote_data() {
            return [
                { tag: "nothing installed", products: [], note: true },
                { tag: "two products", products: [["suite", "Suite"], ["tools", "Tools"]], note: false },
            ]
        }
        function test_theListOrItsEmptyNote(data) {
            for (const [id, name] of data.products) {
                testSupport.addInstalledProduct(id, name, "1.0", {}, "")
            }
            const page = openPage()
            compare(page.noProductsText.visible, data.note)
            compare(page.noProductsText.text, Texts.noProductsInstalled)
            compare(page.cards.count, data.products.length)
        }

        function test_severalInstalledVersionsOfferAChoice() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "The old one.")
            testSupport.addInstalledProduct("tools", "Tools", "3.0", {}, "")
            const page = openPage()
            compare(page.cards.count, 2)
            const single = card(page, 0)
            compare(single.nameText.text, "Suite")
            verify(single.versionText.visible)
            verify(!single.versionSelector.visible)
            compare(single.versionText.text, "1.0")
            compare(page.firstItemInFocusChain(), null, "a card without choice or link has no focus item")

            testSupport.addInstalledProduct("suite", "Suite", "2.0", {}, "The new one.")
            compare(page.cards.count, 2, "one card per product")
            const both = card(page, 0)
            verify(!both.versionText.visible)
            verify(both.versionSelector.visible)
            compare(both.productData.GetVersion(), "2.0", "the newest shows first")
            compare(both.descriptionText.text, "The new one.")
            compare(page.firstItemInFocusChain(), both.versionSelector)
            const older = both.installedVersions.indexOf("1.0")
            verify(older !== -1)
            both.versionSelector.choose(older)
            tryVerify(() => card(page, 0).productData.GetVersion() === "1.0")
            compare(card(page, 0).descriptionText.text, "The old one.")
        }

        function test_linksOpenThroughTheInstaller_data() {
            return [
                { tag: "getting started without an address", links: { gettingstarted: "https://guide.example.test/start" },
                  control: c => c.getStartedButton, opened: "https://guide.example.test/start" },
                { tag: "a product link", links: { Website: "https://www.example.test/suite" },
                  control: c => c.links.itemAt(0), opened: "https://www.example.test/suite" },
            ]
        }
        function test_linksOpenThroughTheInstaller(data) {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", data.links, "")
            const page = openPage()
            const warnings = spy(page, "warningEncountered")
            const product = card(page, 0)
            const control = data.control(product)
            verify(control && control.visible)
            mouseClick(control)
            tryCompare(testSupport, "openedUrls", [data.opened])
            compare(warnings.count, 0)
        }

        function test_aLinkThatCannotOpenIsReported() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            const page = openPage()
            const warnings = spy(page, "warningEncountered")
            // A product without a guide has no link to take the missing address from.
            card(page, 0).actionRequested({ Action: "OpenLink", Text: Texts.getStartedButton, Visibility: true })
            compare(warnings.count, 1)
            compare(warnings.signalArguments[0][0], Texts.cannotOpenUrl)
            compare(warnings.signalArguments[0][2], true, "the address can be copied")
            compare(testSupport.openedUrls, [])
        }

        function test_aFocusedLinkBelowTheViewIsScrolledIntoSight() {
            for (let n = 0; n < 8; ++n) {
                testSupport.addInstalledProduct("product." + n, "Product " + n, "1.0",
                                                { Website: "https://www.example.test/" + n }, "")
            }
            const page = openPage()
            const flickable = page.scrollView.flickableItem
            compare(flickable.contentY, 0)
            const last = card(page, 7)
            verify(last.y > flickable.height, "the last card starts out of sight")
            page.lastItemInFocusChain().forceActiveFocus()
            compare(page.lastItemInFocusChain(), last.actionsSelector)
            tryVerify(() => flickable.contentY > 0)
        }

        // A control that is in sight already leaves the list where it is.
        function test_aFocusedLinkInSightDoesNotMoveTheList() {
            for (let n = 0; n < 8; ++n) {
                testSupport.addInstalledProduct("product." + n, "Product " + n, "1.0",
                                                { Website: "https://www.example.test/" + n }, "")
            }
            const page = openPage()
            const flickable = page.scrollView.flickableItem
            const second = card(page, 1)
            verify(second.y + second.height < flickable.height, "the second card is in sight")
            second.firstFocusItem().forceActiveFocus()
            verify(second.firstFocusItem().activeFocus)
            verify(!page.scrollView.scrollAnimation.running, "no scrolling starts")
            compare(flickable.contentY, 0)
        }

        function test_theProductJustInstalledComesFirstWithItsBadge() {
            testSupport.addInstalledProduct("alpha", "Alpha", "1.0", {}, "")
            testSupport.addInstalledProduct("suite", "Suite", "2.0", {}, "")
            testSupport.setCurrentProduct("Suite", "2.0", "")
            installerData.CurrentMode = InstallMode.Install
            installerData.InstallActionInProgress = true
            testSupport.completeAction(ExecutionStatus.Success)
            const page = openPage()
            compare(card(page, 0).nameText.text, "Suite")
            verify(card(page, 0).newBadge.visible)
            compare(card(page, 1).nameText.text, "Alpha")
            verify(!card(page, 1).newBadge.visible)
        }

        function test_onlyTheLastCardsActionsMayOpenUpwards() {
            for (const name of ["Alpha", "Beta", "Gamma"]) {
                testSupport.addInstalledProduct(name.toLowerCase(), name, "1.0", {}, "")
            }
            const page = openPage()
            compare([0, 1, 2].map(row => card(page, row).actionsSelector.actionsPopupUp), [false, false, true])
            compare(card(page, 2).actionsPopupSpace, page.scrollView.height - card(page, 2).parent.implicitHeight)
        }

        function test_aChosenRepairIsConfirmedThenStarted() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            installerExecutor.IsPackageValid = true
            installerExecutor.IsAfterLoadingPrerequisitesExists = false
            installerExecutor.IsProductSpecified = false
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            tryCompare(window, "visible", true)
            const page = window.content.item
            compare(page.objectName, "ProductsOverview")
            const actions = card(page, 0).actionsSelector
            actions.open()
            actions.choose(2)
            tryCompare(window.actionConfirmation, "opened", true)
            compare(window.actionConfirmation.headerText, Texts.actionConfirmationHeader.arg(Texts.repairThisProduct))
            mouseClick(window.actionConfirmation.buttons.confirmButton)
            compare(testSupport.lastArguments("SetActiveProductFromModel"), ["suite,v=1.0", InstallMode.Repair])
        }

        function test_noGuideNoGettingStarted() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", { Website: "https://www.example.test/suite" }, "")
            const page = openPage()
            verify(!card(page, 0).getStartedButton.visible)
            compare(card(page, 0).links.count, 1)
            compare(page.firstItemInFocusChain(), card(page, 0).links.itemAt(0))
        }

        function test_anActionOfTheListReachesTheWindow_data() {
            return [
                { tag: "modify", entry: 0, action: InstallMode.Modify, text: Texts.actions.addRemove },
                { tag: "download", entry: 1, action: InstallMode.Download, text: Texts.actions.downloadPackage },
                { tag: "repair", entry: 2, action: InstallMode.Repair, text: Texts.actions.repair },
                { tag: "remove", entry: 3, action: InstallMode.Remove, text: Texts.actions.uninstall },
            ]
        }
        function test_anActionOfTheListReachesTheWindow(data) {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            const page = openPage()
            const actions = spy(page, "actionRequested")
            const product = card(page, 0)
            compare(product.actionsSelector.model.length, 4)
            product.actionsSelector.open()
            product.actionsSelector.choose(data.entry)
            compare(actions.count, 1)
            compare(actions.signalArguments[0][0], "product action")
            const request = actions.signalArguments[0][1]
            compare(request.action, data.action)
            compare(request.text, data.text)
            compare(request.product, product.productData)
        }

        function test_anUpdateIsOfferedInItsOwnView() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            const page = openPage()
            const product = card(page, 0)
            verify(!product.updateButton.visible)
            compare(product.border.color, Colors.border)
            testSupport.announceUpdate("suite", "1.0", "Suite", "1.1", "Faster.")
            const updated = card(page, 0)
            tryVerify(() => updated.updateButton.visible)
            compare(updated.border.color, Colors.updateProduct)
            mouseClick(updated.updateButton)
            verify(updated.updateView.visible)
            compare(findChild(updated.updateView, "updateVersion").text, "1.1")
            mouseClick(updated.cancelUpdateButton)
            verify(!updated.updateView.visible)

            const next = spy(page, "nextPageRequested")
            mouseClick(updated.updateButton)
            verify(installerExecutor.AcquireUserActionLock("Someone else"))
            mouseClick(updated.installUpdateButton)
            compare(next.count, 0, "a refused lock starts nothing")
            installerExecutor.ReleaseUserActionLock()
            mouseClick(updated.installUpdateButton)
            compare(installerExecutor.lockHolder, "ProductUpdateAction")
            compare(testSupport.lastArguments("SetActiveProductFromModel"), ["suite,v=1.0", InstallMode.Update])
            compare(next.count, 1)
        }

        // A product action or update loads that product's packages and sets
        // the mode: none can start while a run goes, and all can once it ended.
        function test_whileARunGoesNoProductActionOrUpdateStarts() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            const page = openPage()
            testSupport.announceUpdate("suite", "1.0", "Suite", "1.1", "Faster.")
            tryVerify(() => card(page, 0).updateButton.visible)
            const product = card(page, 0)
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.startInstallationOf(["Compiler"])
            verify(installerData.RunActive)
            const actions = spy(page, "actionRequested")
            verify(!product.actionsSelector.enabled)
            mouseClick(product.actionsSelector)
            verify(!product.actionsSelector.popupOpen, "the actions do not open")
            verify(!product.updateButton.enabled)
            mouseClick(product.updateButton)
            verify(!product.updateView.visible, "the update view does not open")
            compare(actions.count, 0)
            testSupport.completeAction(ExecutionStatus.Cancel)
            verify(product.actionsSelector.enabled)
            verify(product.updateButton.enabled)
            mouseClick(product.updateButton)
            verify(product.updateView.visible)
            verify(product.installUpdateButton.enabled)
        }

        function test_theFolderLineOpensAndCopiesTheFolder() {
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            testSupport.clearClipboard()
            const page = openPage()
            const product = card(page, 0)
            compare(product.locationLink.text, "/opt/zolva/suite")
            mouseClick(product.copyButton)
            compare(testSupport.clipboardText(), "/opt/zolva/suite")
            mouseClick(product.locationLink)
            tryCompare(testSupport, "openedUrls", ["file:///opt/zolva/suite"])
        }
    }
}

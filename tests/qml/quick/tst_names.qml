import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

// Names, titles and versions come from the manifests as plain text: wherever
// the window shows them (cards, lists, pages, popups, the title bar) they
// read as written, a '<' or '&' in them never taken for markup.
Item {
    id: root
    width: 1280
    height: 720

    TestCase {
        name: "NamesAsWritten"
        when: windowShown

        // Each starts with a tag rich text knows, so that a text item left
        // to guess its format takes it for rich text.
        readonly property string productName: "<b>Zolva</b> Studio & <tools>"
        readonly property string componentName: "<i>Core</i> &lt;x&gt; tools"
        readonly property string dependencyName: "<u>Docs</u> & samples"
        readonly property string versionText: "<b>2.0</b> beta"
        readonly property string reasonText: "<b>space</b> on /opt/a&b"

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            installerExecutor.WindowSource = ""
            installerExecutor.IsPackageValid = true
            installerExecutor.IsAfterLoadingPrerequisitesExists = false
            installerExecutor.IsProductSpecified = true
            installerExecutor.ReleaseUserActionLock()
            installerData.RollbackAvailable = false
            installerData.CurrentMode = InstallMode.Install
            testSupport.clearInstalledProducts()
            testSupport.setStartupPrerequisites([], [])
            testSupport.setCurrentProduct(productName, "2.0", "")
        }

        // The visible text items below `item`.
        function textItems(item, found) {
            if (!item || item.visible === false) {
                return found
            }
            if (typeof item.text === "string" && item.textFormat !== undefined) {
                found.push(item)
            }
            for (let i = 0; i < item.children.length; ++i) {
                textItems(item.children[i], found)
            }
            return found
        }
        // What a text item shows: its text, or the words of its rich text
        // (an automatic format takes the names here for rich text).
        function reads(item) {
            return item.textFormat === Text.PlainText ? item.text : testSupport.plainText(item.text)
        }
        function verifyAsWritten(where, name) {
            const items = textItems(where, [])
            const misread = items.filter(item => item.text.indexOf(name) >= 0 && reads(item).indexOf(name) < 0)
                                 .map(item => item.text)
            compare(misread, [], "'" + name + "' is read as markup")
            verify(items.some(item => reads(item).indexOf(name) >= 0),
                   "'" + name + "' is shown: " + JSON.stringify(items.map(item => reads(item))))
        }

        function openWindow() {
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            verify(window)
            tryCompare(window, "visible", true)
            return window
        }

        // The component cards, the rows of a card's dependencies, the
        // version line under a name and the reason a component cannot be
        // installed (a failed check's title).
        function test_theComponentPage() {
            testSupport.setComponents([
                { name: componentName, selected: true, required: [dependencyName], displayVersion: versionText },
                { name: dependencyName, selected: true, disabled: true, disabledReason: reasonText },
                { name: "Samples", disabled: true, disabledReason: reasonText },
            ])
            const component = Qt.createComponent("qrc:/qml/CustomizeComponents.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            page.init()
            waitForRendering(page)
            const card = page.selector.layout.cardAt(0)
            verify(card)
            card.open = true
            tryVerify(() => card.body.status === Loader.Ready)
            waitForRendering(card)
            verifyAsWritten(card.body.item, dependencyName)
            verifyAsWritten(card.body.item, reasonText)
            verifyAsWritten(page.selector.layout.cardAt(1), reasonText)
            verifyAsWritten(page, componentName)
            verifyAsWritten(page, versionText)
        }

        // The question before deselecting a component that others need or
        // work well with lists them as rich text.
        function test_theDependencyQuestion() {
            const window = openWindow()
            installerData.notifyAboutDependencies([], [componentName], [dependencyName])
            tryCompare(window.dependencyWarning, "opened", true)
            verifyAsWritten(window.dependencyWarning.contentItem, componentName)
            verifyAsWritten(window.dependencyWarning.contentItem, dependencyName)
        }

        // The title bar, the list of what is installed and the result.
        function test_theProgressPageAndItsResult() {
            const window = openWindow()
            verifyAsWritten(window.header, productName)
            window.loadPageContent(InstallerPage.Install)
            testSupport.startInstallationOf([componentName])
            verifyAsWritten(window.content.item, componentName)
            // A payload whose address has a name in it fails to download.
            const address = "https://downloads.example/" + componentName + ".zip"
            testSupport.failDownload(address)
            const retry = window.content.item.retryPopup
            tryCompare(retry, "opened", true)
            verifyAsWritten(retry.contentItem, address)
            retry.close()
            tryCompare(retry, "visible", false)
            testSupport.completeAction(ExecutionStatus.Success)
            tryCompare(window.successPopup, "opened", true)
            verifyAsWritten(window.successPopup.contentItem, productName)
        }

        // An installed product's card and the update offered for it.
        function test_theInstalledProducts() {
            testSupport.addInstalledProduct("suite", productName, "1.0", {}, "")
            const component = Qt.createComponent("qrc:/qml/ProductsOverview.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            page.init()
            waitForRendering(page)
            verifyAsWritten(page, productName)
            testSupport.announceUpdate("suite", "1.0", dependencyName, versionText, "Faster.")
            const card = page.cards.itemAt(0)
            tryVerify(() => card.updateButton.visible)
            mouseClick(card.updateButton)
            verify(card.updateView.visible)
            verifyAsWritten(card.updateView, dependencyName)
            verifyAsWritten(card.updateView, versionText)
        }
    }
}

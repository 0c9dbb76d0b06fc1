import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

// Run with internet access suppressed (ZOLVA_SUPPRESS_INTERNET_CONNECTION).
Item {
    id: root
    width: 1124
    height: 600

    TestCase {
        name: "Offline"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            verify(installerData.IsOfflineMode(), "the run suppresses internet access")
        }

        function page(file) {
            const component = Qt.createComponent("qrc:/qml/" + file)
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(item)
            item.init()
            return item
        }

        function test_theWelcomePageOffersNoOfflinePackage() {
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.setComponents([{ name: "Compiler" }, { name: "Debugger" }])
            installerData.EulaAccepted = true
            const welcome = page("WelcomePage.qml")
            verify(!welcome.modeSelection.downloadOnlyLink.visible)
            verify(welcome.modeSelection.continueButton.enabled)
            compare(welcome.lastItemInFocusChain(), welcome.modeSelection.customizeButton)
        }

        function test_aProductCardOffersNoDownload() {
            testSupport.clearInstalledProducts()
            testSupport.addInstalledProduct("suite", "Suite", "1.0", {}, "")
            const overview = page("ProductsOverview.qml")
            const card = overview.cards.itemAt(0)
            verify(card)
            compare(card.actionsSelector.model.map(entry => entry.Action),
                    [InstallMode.Modify, InstallMode.Repair, InstallMode.Remove])
        }
    }
}

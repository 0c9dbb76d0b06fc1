import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 560

    TestCase {
        name: "ConsentPage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.ReleaseUserActionLock()
            installerData.YopaConsentStatus = YopaConsentStatus.Unknown
            testSupport.setConsentText("We collect <a href=\"https://help.example/privacy\">this</a>.")
            testSupport.clearOpenedUrls()
        }

        function create(file, properties) {
            const component = Qt.createComponent("qrc:/qml/" + file + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, properties)
            verify(item)
            item.init()
            return item
        }

        function test_anAnswerIsNeededToGoOn_data() {
            return [
                { tag: "consent by click", button: "consentButton", act: (b) => mouseClick(b), status: YopaConsentStatus.Yes },
                { tag: "decline by Space", button: "declineButton",
                  act: (b) => { b.forceActiveFocus(); keyClick(Qt.Key_Space) }, status: YopaConsentStatus.No },
                { tag: "consent by Return", button: "consentButton",
                  act: (b) => { b.forceActiveFocus(); keyClick(Qt.Key_Return) }, status: YopaConsentStatus.Yes },
                { tag: "decline by accessibility", button: "declineButton",
                  act: (b) => verify(testSupport.accessibleAction(b, "press")), status: YopaConsentStatus.No },
            ]
        }
        function test_anAnswerIsNeededToGoOn(data) {
            const item = create("SoftwareImprovementProgram", { width: root.width, height: root.height - 60 })
            const footer = create("FooterForSIP", { width: root.width, y: root.height - 60 })
            verify(!item.consentButton.checked && !item.declineButton.checked)
            verify(!footer.navigation.forwardButton.enabled)
            data.act(item[data.button])
            compare(installerData.YopaConsentStatus, data.status)
            compare(testSupport.lastArgument("SetYopaConsentStatus"), data.status)
            compare(item.consentButton.checked, data.status === YopaConsentStatus.Yes)
            compare(item.declineButton.checked, data.status === YopaConsentStatus.No)
            verify(footer.navigation.forwardButton.enabled)
        }

        function test_aReturnVisitShowsTheChoice() {
            const first = create("SoftwareImprovementProgram", { width: root.width, height: root.height })
            mouseClick(first.declineButton)
            first.destroy()
            const again = create("SoftwareImprovementProgram", { width: root.width, height: root.height })
            verify(again.declineButton.checked)
            verify(!again.consentButton.checked)
        }

        // Under keyboard control the page starts on the consent answer, on a
        // return visit too, when the footer's forward button is enabled.
        function test_theKeyboardStartsOnTheConsentAnswer_data() {
            return [
                { tag: "first visit", status: YopaConsentStatus.Unknown },
                { tag: "return visit after consenting", status: YopaConsentStatus.Yes },
                { tag: "return visit after declining", status: YopaConsentStatus.No },
            ]
        }
        function test_theKeyboardStartsOnTheConsentAnswer(data) {
            installerData.YopaConsentStatus = data.status
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            tryCompare(window, "visible", true)
            window.requestActivate()
            tryCompare(window, "active", true)
            tryVerify(() => window.activeFocusItem !== null)
            window.keyboardControl = true
            window.loadPageContent(InstallerPage.ZolvaSIP)
            tryCompare(window.content.item, "objectName", "SoftwareImprovementProgram")
            tryVerify(() => window.footer.item !== null)
            verify(window.content.item.consentButton.activeFocus, "the consent answer has the focus")
            compare(window.footer.item.navigation.forwardButton.enabled, data.status !== YopaConsentStatus.Unknown)
            if (data.status === YopaConsentStatus.Unknown) {
                testSupport.keyClick(window, Qt.Key_Space)
                compare(installerData.YopaConsentStatus, YopaConsentStatus.Yes)
                verify(window.footer.item.navigation.forwardButton.activeFocus, "an answer moves on to install")
            }
        }

        function test_theTextIsShownAndItsLinksOpenThroughTheInstaller() {
            const item = create("SoftwareImprovementProgram", { width: root.width, height: root.height })
            compare(item.consentTextItem.htmlText, "We collect <a href=\"https://help.example/privacy\">this</a>.")
            item.consentTextItem.linkActivated("https://help.example/privacy")
            compare(testSupport.openedUrls, ["https://help.example/privacy"])
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 560

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "FailurePage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.setHelpLinks("https://help.example/guide", "https://help.example/forum")
            testSupport.setUserErrors("Contact support at <a href=\"https://help.example/support\">our site</a>.", [])
            testSupport.setUserLog("")
            testSupport.clearOpenedUrls()
        }

        function page() {
            const component = Qt.createComponent("qrc:/qml/InstallationFail.qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(item)
            item.init()
            return item
        }
        function entries(item) {
            const texts = []
            for (let i = 0; i < item.errorList.count; ++i) {
                texts.push(item.errorList.itemAt(i).htmlText)
            }
            return texts
        }

        // The run's errors are plain text, shown as written: a folder's name
        // that looks like markup is no markup.
        function test_theSupportMessageComesFirst_data() {
            return [
                { tag: "no errors", errors: [], shown: [] },
                { tag: "two errors", errors: ["Disk full", "Write failed ('/opt/<b>R&amp;D</b> & co')"],
                  shown: ["Disk full", "Write failed ('/opt/<b>R&amp;D</b> & co')"] },
            ]
        }
        function test_theSupportMessageComesFirst(data) {
            testSupport.setUserErrors("Ask <b>us</b>", data.errors)
            const item = page()
            compare(entries(item).length, data.errors.length + 1)
            compare(item.errorList.itemAt(0).htmlText, "Ask <b>us</b>", "the support message is rich text")
            for (let i = 0; i < data.shown.length; ++i) {
                compare(testSupport.plainText(item.errorList.itemAt(i + 1).text), data.shown[i])
            }
            testSupport.setUserErrors("Ask us", ["Later error"])
            compare(entries(item).length, data.errors.length + 1, "the list is read once")
        }

        // The title names the action that did not complete; a package that
        // could not be loaded runs no action and reads as an installation.
        function test_theTitleNamesTheActionThatDidNotComplete_data() {
            return [
                { tag: "install", mode: InstallMode.Install, title: "Unable to complete the installation" },
                { tag: "modify", mode: InstallMode.Modify, title: "Unable to complete the modification" },
                { tag: "repair", mode: InstallMode.Repair, title: "Unable to complete the repair" },
                { tag: "remove", mode: InstallMode.Remove, title: "Unable to complete the removal" },
                { tag: "download", mode: InstallMode.Download, title: "Unable to complete the download" },
                { tag: "update", mode: InstallMode.Update, title: "Unable to complete the update" },
                { tag: "no action", mode: InstallMode.None, title: "Unable to complete the installation" },
            ]
        }
        function test_theTitleNamesTheActionThatDidNotComplete(data) {
            installerData.CurrentMode = data.mode
            const item = page()
            compare(item.title.text, data.title)
            compare(item.title.Accessible.name, data.title)
        }

        function test_eachHelpLinkOpensItsAddress_data() {
            return [
                { tag: "FAQs by click", link: "faqsLink", act: (l) => mouseClick(l), url: () => installerData.FAQsLink },
                { tag: "guide by Space", link: "installationGuideLink",
                  act: (l) => { l.forceActiveFocus(); keyClick(Qt.Key_Space) }, url: () => installerData.InstallationGuideLink },
                { tag: "forums by Enter", link: "developerForumsLink",
                  act: (l) => { l.forceActiveFocus(); keyClick(Qt.Key_Enter) }, url: () => installerData.GeneralDeveloperForumPage },
                { tag: "forums by accessibility", link: "developerForumsLink",
                  act: (l) => verify(testSupport.accessibleAction(l, "press")), url: () => installerData.GeneralDeveloperForumPage },
            ]
        }
        function test_eachHelpLinkOpensItsAddress(data) {
            const item = page()
            data.act(item[data.link])
            compare(testSupport.openedUrls, [data.url().toString()])
            verify(testSupport.openedUrls[0].startsWith("https://help.example/"))
        }

        function test_aLinkInAnErrorOpensThroughTheInstaller() {
            const item = page()
            item.errorList.itemAt(0).linkActivated("https://help.example/support")
            compare(testSupport.openedUrls, ["https://help.example/support"])
        }

        function test_theLogOpensOrItsFailureIsReported() {
            const item = page()
            const warning = createTemporaryObject(spyComponent, root, { target: item, signalName: "warningEncountered" })
            mouseClick(item.viewLogLink)
            compare(warning.count, 1, "a product without a log cannot open it")
            compare(warning.signalArguments[0][0], Texts.cannotOpenUrl)
            compare(warning.signalArguments[0][2], true)

            testSupport.setUserLog("/tmp/zolva-user.log")
            mouseClick(item.viewLogLink)
            compare(warning.count, 1)
            compare(testSupport.openedUrls, ["file:///tmp/zolva-user.log"])
        }

        // How far apart two colours are in brightness (0 to 1).
        function brightnessGap(a, b) {
            const luma = (c) => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
            return Math.abs(luma(a) - luma(b))
        }

        function test_theFocusFrameShowsOnTheBluePage() {
            const item = page()
            for (const link of [item.faqsLink, item.installationGuideLink, item.developerForumsLink]) {
                link.forceActiveFocus()
                const frame = link.focusFrame
                verify(frame.visible, link.text)
                const gap = Math.max(brightnessGap(frame.border.color, Colors.installationFailBackground),
                                     brightnessGap(frame.innerColor, Colors.installationFailBackground))
                verify(gap > 0.4, link.text + ": the frame hardly differs from the page (" + gap + ")")
            }
        }

        // Tab runs from the help links through every link of the error list,
        // one by one in reading order, to the log; Space opens the one that
        // has the keyboard, which is the one underlined.
        function test_tabRunsFromTheHelpLinksThroughTheErrorLinksToTheLog() {
            testSupport.setUserErrors("Contact support at <a href=\"https://help.example/support\">our site</a>.",
                                      ["Disk full",
                                       "Read https://help.example/one or https://help.example/two."])
            const item = page()
            const error = (index) => item.errorList.itemAt(index)
            const steps = [
                { stop: item.installationGuideLink },
                { stop: item.developerForumsLink },
                { stop: error(0), link: "https://help.example/support" },
                { stop: error(2), link: "https://help.example/one" },
                { stop: error(2), link: "https://help.example/two" },
                { stop: item.viewLogLink },
            ]
            item.faqsLink.forceActiveFocus()
            for (const step of steps) {
                keyClick(Qt.Key_Tab)
                const name = step.link || step.stop.text
                verify(step.stop.activeFocus, name)
                if (step.link) {
                    compare(step.stop.links[step.stop.currentLink], step.link)
                    verify(step.stop.text.indexOf("underline\" href=\"#link-" + step.stop.currentLink + "\"") !== -1,
                           name + " is underlined")
                    testSupport.clearOpenedUrls()
                    keyClick(Qt.Key_Space)
                    compare(testSupport.openedUrls, [step.link])
                }
            }
            const backwards = [
                { stop: error(2), link: "https://help.example/two" },
                { stop: error(2), link: "https://help.example/one" },
                { stop: error(0), link: "https://help.example/support" },
                { stop: item.developerForumsLink },
            ]
            for (const step of backwards) {
                keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
                const name = "backwards: " + (step.link || step.stop.text)
                verify(step.stop.activeFocus, name)
                if (step.link) {
                    testSupport.clearOpenedUrls()
                    keyClick(Qt.Key_Space)
                    compare(testSupport.openedUrls, [step.link], name)
                }
            }
            verify(!error(1).activeFocusOnTab, "a text without links takes no focus")
        }
    }
}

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
        name: "WelcomePage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            installerExecutor.ReleaseUserActionLock()
            installerExecutor.lockRequests = []
            installerData.CurrentMode = InstallMode.Install
            testSupport.setCurrentProduct("Product One", "2.0", "")
            testSupport.setIdeTypes([])
            testSupport.setTotalSizes(0, 0)
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }
        function openPage(components) {
            testSupport.setComponents(components === undefined ? [{ name: "Compiler" }, { name: "Debugger" }]
                                                               : components)
            const component = Qt.createComponent("qrc:/qml/WelcomePage.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(page)
            page.init()
            waitForRendering(page)
            return page
        }

        function test_theLicenceGatesInstallingButNotTheOfflinePackage_data() {
            return [
                { tag: "continue, licence open", accepted: false, button: "continueButton" },
                { tag: "customise, licence open", accepted: false, button: "customizeButton" },
                { tag: "offline package, licence open", accepted: false, button: "downloadOnlyLink",
                  lock: "DownloadOnly", mode: InstallMode.Download, next: true },
                { tag: "continue, licence accepted", accepted: true, button: "continueButton",
                  lock: "RecommendedInstall", mode: InstallMode.Install, check: true, recommended: true },
                { tag: "customise, licence accepted", accepted: true, button: "customizeButton",
                  lock: "CustomInstall", mode: InstallMode.Install, next: true, recommended: false },
                { tag: "continue while another action holds the lock", accepted: true, button: "continueButton",
                  held: true },
                { tag: "offline package while another action holds the lock", accepted: false,
                  button: "downloadOnlyLink", held: true },
            ]
        }
        function test_theLicenceGatesInstallingButNotTheOfflinePackage(data) {
            installerData.EulaAccepted = data.accepted
            installerData.CurrentMode = InstallMode.Repair
            const page = openPage()
            const next = spy(page, "nextPageRequested")
            const check = spy(installerData, "costlyActionStarted")
            const selection = page.modeSelection
            compare(selection.continueButton.enabled, data.accepted)
            compare(selection.customizeButton.enabled, data.accepted)
            verify(selection.downloadOnlyLink.visible)

            if (data.held) {
                verify(installerExecutor.AcquireUserActionLock("Someone else"))
            }
            mouseClick(selection[data.button])
            if (data.lock === undefined) {
                compare(installerExecutor.lockRequests.length, data.held ? 2 : 0,
                        "only an enabled control asks for the lock")
                compare(installerExecutor.lockHolder, data.held ? "Someone else" : "")
                compare(installerData.CurrentMode, InstallMode.Repair)
                compare(next.count, 0)
                compare(check.count, 0)
                return
            }
            compare(installerExecutor.lockHolder, data.lock)
            compare(installerData.CurrentMode, data.mode)
            compare(next.count, data.next === true ? 1 : 0)
            compare(check.count, data.check === true ? 1 : 0, "only the recommended way checks first")
            if (data.recommended !== undefined) {
                compare(installerData.IsRecommendedInstallation, data.recommended)
            }
        }

        function test_aLicenceThatCannotBeReadCannotBeAccepted_data() {
            return [{ tag: "no licence", text: "", readable: false },
                    { tag: "a licence given inline", text: "<p>Inline terms</p>", readable: true }]
        }
        function test_aLicenceThatCannotBeReadCannotBeAccepted(data) {
            testSupport.setLicence(data.text, false)
            installerData.EulaAccepted = true
            const page = openPage()
            const selection = page.modeSelection
            compare(selection.licenceBox.enabled, data.readable)
            compare(selection.licenceBox.checked, data.readable, "an earlier acceptance does not count")
            compare(selection.continueButton.enabled, data.readable)
            compare(selection.customizeButton.enabled, data.readable)
            testSupport.setLicence("The terms of the product.", true)
        }

        function test_theLicenceBoxFlipsTheAcceptance() {
            installerData.EulaAccepted = false
            const page = openPage()
            const box = page.modeSelection.licenceBox
            mouseClick(box)
            verify(installerData.EulaAccepted)
            verify(box.checked)
            verify(page.modeSelection.continueButton.enabled)
            box.forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(!installerData.EulaAccepted)
            verify(!box.checked)
        }

        function test_theKeyboardLeadsThroughTheChoice() {
            installerData.EulaAccepted = false
            testSupport.setComponents([{ name: "Compiler" }, { name: "Debugger" }])
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            tryCompare(window, "visible", true)
            window.requestActivate()
            tryCompare(window, "active", true)
            const page = window.content.item
            compare(page.objectName, "WelcomePage")
            const selection = page.modeSelection
            compare(page.firstItemInFocusChain(), selection.licenceBox)
            compare(page.lastItemInFocusChain(), selection.downloadOnlyLink)

            // The window's default item has the focus once the window holds it.
            tryVerify(() => window.activeFocusItem !== null)
            window.keyboardControl = true
            page.init()
            verify(selection.licenceBox.activeFocus, "under keyboard control the licence box comes first")
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(selection.licenceLink.activeFocus)
            selection.licenceBox.forceActiveFocus()
            testSupport.keyClick(window, Qt.Key_Space)
            verify(installerData.EulaAccepted)
            verify(selection.continueButton.activeFocus, "accepting by keyboard moves on to continue")
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(selection.customizeButton.activeFocus)
            testSupport.keyClick(window, Qt.Key_Tab)
            verify(selection.downloadOnlyLink.activeFocus)
        }

        function test_eachChoiceLeadsToItsPage_data() {
            return [
                { tag: "recommended", button: "continueButton", page: "SoftwareImprovementProgram",
                  footer: "qrc:/qml/FooterForSIP.qml" },
                { tag: "custom", button: "customizeButton", page: "CustomizeComponents",
                  footer: "qrc:/qml/FooterForComponentsSelection.qml" },
                { tag: "offline package", button: "downloadOnlyLink", page: "CustomizeComponents",
                  footer: "qrc:/qml/FooterForComponentsDownloadOnly.qml", download: true },
            ]
        }
        function test_eachChoiceLeadsToItsPage(data) {
            installerData.EulaAccepted = true
            installerExecutor.IsPackageValid = true
            installerExecutor.IsAfterLoadingPrerequisitesExists = false
            installerExecutor.IsProductSpecified = true
            testSupport.setStartupPrerequisites([], [])
            testSupport.setComponents([{ name: "Compiler", selected: true, installedSize: 3145728,
                                         downloadSize: 1048576 }, { name: "Debugger" }])
            const component = Qt.createComponent("qrc:/qml/MainWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            tryCompare(window, "visible", true)
            compare(window.content.item.objectName, "WelcomePage")
            mouseClick(window.content.item.modeSelection[data.button])
            // The recommended way goes on once the prerequisite check answers.
            tryVerify(() => window.content.item && window.content.item.objectName === data.page, 5000,
                      "the " + data.page + " page shows")
            compare(window.footer.source.toString(), data.footer)
            verify(!window.busyOverlay.visible)
            if (data.page === "CustomizeComponents") {
                const compiler = window.content.item.selector.layout.cardAt(0)
                const size = data.download ? compiler.componentData.GetInclusiveDownloadedSize()
                                           : compiler.componentData.GetInclusiveInstalledSize()
                compare(compiler.propertiesLine.text, Texts.selectedComponentProperties.arg("1.0").arg(size))
            }
        }

        // A choice sets the installer's mode; while a run goes none can be
        // made, and once it has ended they can again.
        function test_whileARunGoesNoChoiceCanBeMade() {
            installerData.EulaAccepted = true
            const page = openPage()
            const selection = page.modeSelection
            testSupport.startInstallationOf(["Compiler"])
            verify(installerData.RunActive)
            const modes = testSupport.callCount("SetInstallerMode")
            for (const name of ["continueButton", "customizeButton", "downloadOnlyLink"]) {
                verify(!selection[name].enabled, name)
                mouseClick(selection[name])
            }
            selection.requestDownloadOnly()
            compare(testSupport.callCount("SetInstallerMode"), modes, "no mode was set")
            compare(installerExecutor.lockRequests.length, 0, "no choice asked for the lock")
            testSupport.completeAction(ExecutionStatus.Cancel)
            for (const name of ["continueButton", "customizeButton", "downloadOnlyLink"]) {
                verify(selection[name].enabled, name + " after the run")
            }
        }

        function test_theLicenceLinkAsksForTheLicence() {
            const page = openPage()
            const actions = spy(page, "actionRequested")
            mouseClick(page.modeSelection.licenceLink)
            compare(actions.count, 1)
            compare(actions.signalArguments[0][0], "show EULA")
        }

        function test_theSummaryListsWhatTheProductBrings_data() {
            return [
                { tag: "components", components: [{ name: "Compiler" }, { name: "Debugger" }],
                  lines: [Texts.summaryComponentListItem.arg("Compiler").arg("1.0"),
                          Texts.summaryComponentListItem.arg("Debugger").arg("1.1")],
                  link: Texts.downloadOnly },
                { tag: "no version text, no brackets",
                  components: [{ name: "Compiler", displayVersion: "" }, { name: "Debugger" }],
                  lines: ["\u2022 Compiler", Texts.summaryComponentListItem.arg("Debugger").arg("1.1")],
                  link: Texts.downloadOnly },
                { tag: "no title, shown by its id",
                  components: [{ name: "", displayVersion: "" }, { name: "" }],
                  lines: ["\u2022 component.0", Texts.summaryComponentListItem.arg("component.1").arg("1.1")],
                  link: Texts.downloadOnly },
                { tag: "no component to show", components: [{ name: "Hidden", topLevel: false }],
                  lines: [], link: Texts.downloadOnlyNoCustomize, description: true },
            ]
        }
        function test_theSummaryListsWhatTheProductBrings(data) {
            testSupport.setProductDescription("Compilers and their libraries.")
            const page = openPage(data.components)
            compare(page.summary.componentLines, data.lines)
            const description = findChild(page.summary, "productDescription")
            compare(description.visible, data.description === true)
            compare(description.text, "Compilers and their libraries.")
            compare(page.modeSelection.downloadOnlyLink.text, data.link)
        }

        function test_theSummaryShowsWhereTheProductGoes() {
            testSupport.setLocations("/opt/zolva/studio", "/home/builder/Downloads")
            const page = openPage()
            compare(page.summary.locationText.text, "/opt/zolva/studio")
            testSupport.setLocations("/srv/tools/studio", "/home/builder/Downloads")
            compare(page.summary.locationText.text, "/srv/tools/studio", "the line follows a new location")
        }

        function test_theIdeColumnAndTheBrandsRemarkNeedAnIde_data() {
            return [
                { tag: "no IDE", types: [], shown: false },
                { tag: "one IDE", types: [2], shown: true },
            ]
        }
        function test_theIdeColumnAndTheBrandsRemarkNeedAnIde(data) {
            testSupport.setIdeTypes(data.types)
            const page = openPage()
            compare(page.summary.ideColumn.visible, data.shown)
            compare(page.otherBrandsText.visible, data.shown)
        }

        function test_theDownloadSizeShowsOnlyWhenSomethingIsDownloaded_data() {
            return [
                { tag: "nothing to download", download: 0, shown: false },
                { tag: "a download", download: 2048, shown: true },
            ]
        }
        function test_theDownloadSizeShowsOnlyWhenSomethingIsDownloaded(data) {
            const page = openPage()
            testSupport.setTotalSizes(4096, data.download)
            compare(page.summary.downloadLine.visible, data.shown)
            compare(page.summary.installationLine.text, Texts.installationSize + ": " + installerData.InstallationSize)
            verify(installerData.InstallationSize !== "")
        }
    }
}

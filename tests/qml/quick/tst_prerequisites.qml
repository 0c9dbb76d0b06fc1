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
        name: "PrerequisitesPages"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.ReleaseUserActionLock()
            installerData.CurrentMode = InstallMode.Install
            testSupport.setStartupPrerequisites([], [])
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
        function blockTexts(repeater) {
            const texts = []
            for (let i = 0; i < repeater.count; ++i) {
                texts.push(repeater.itemAt(i).modelData)
            }
            return texts
        }

        function test_captionsBlocksAndTheWayForward_data() {
            return [
                { tag: "only warnings", criticals: [], warnings: ["Old system"] },
                { tag: "only criticals", criticals: ["Disk space", "Memory"], warnings: [] },
                { tag: "both", criticals: ["Disk space"], warnings: ["Old system"] },
            ]
        }
        function test_captionsBlocksAndTheWayForward(data) {
            testSupport.setStartupPrerequisites(data.criticals, data.warnings)
            const item = create("PrerequisitesErrorPageAfterLoading", { width: root.width, height: root.height - 60 })
            const footer = create("FooterForPrerequisites", { width: root.width, y: root.height - 60 })
            const errors = item.errors
            compare(errors.criticalsCaption.visible, data.criticals.length > 0)
            compare(errors.warningsCaption.visible, data.warnings.length > 0)
            compare(errors.criticalBlocks.count, data.criticals.length)
            compare(errors.warningBlocks.count, data.warnings.length)
            compare(blockTexts(errors.criticalBlocks), installerData.CriticalPrerequisites)
            compare(blockTexts(errors.warningBlocks), installerData.WarningPrerequisites)
            compare(footer.navigation.forwardButton.enabled, data.criticals.length === 0)
        }

        function test_aRecheckUpdatesTheShownPage() {
            testSupport.setStartupPrerequisites(["Disk space"], [])
            const item = create("PrerequisitesErrorPage", { width: root.width, height: root.height })
            const errors = item.errors
            compare(errors.criticalBlocks.count, 1)
            testSupport.setStartupPrerequisites([], ["Old system", "No updates"])
            verify(item.errors === errors, "the same page")
            compare(errors.criticalBlocks.count, 0)
            verify(!errors.criticalsCaption.visible)
            compare(errors.warningBlocks.count, 2)
            compare(blockTexts(errors.warningBlocks), installerData.WarningPrerequisites)
        }

        function test_onlyTheWizardsPageMarksTheProblemAfterTheStep() {
            const wizard = create("PrerequisitesErrorPage", { width: root.width, height: root.height })
            verify(wizard.steps.problemAfterCurrentStep)
            verify(wizard.errors.y >= wizard.steps.height + Sizes.midMargin)
            const atStart = create("PrerequisitesErrorPageAfterLoading", { width: root.width, height: root.height })
            compare(atStart.errors.y, 0, "after loading the list fills the page")
            compare(atStart.errors.height, root.height)
        }

        function test_aLinkInAnEntryOpensThroughTheInstaller() {
            testSupport.setStartupPrerequisites(["Disk space"], [])
            const item = create("PrerequisitesErrorPageAfterLoading", { width: root.width, height: root.height })
            const block = item.errors.criticalBlocks.itemAt(0)
            block.children[0].linkActivated("https://help.example/disk")
            compare(testSupport.openedUrls, ["https://help.example/disk"])
        }
    }
}

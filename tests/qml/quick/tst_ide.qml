import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 900

    TestCase {
        name: "IdePage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerData.CurrentMode = InstallMode.Install
            testSupport.setIde({})
        }

        function page(ide) {
            testSupport.setIde(ide)
            const component = Qt.createComponent("qrc:/qml/CustomizeIDEIntegration.qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(item)
            item.init()
            waitForRendering(item)
            return item
        }
        function type(text) {
            for (const character of text) {
                keyClick(character)
            }
        }
        function labels(repeater) {
            const texts = []
            for (let i = 0; i < repeater.count; ++i) {
                texts.push(repeater.itemAt(i).labelText)
            }
            return texts
        }

        function test_theBlocksThatShow_data() {
            return [
                { tag: "nothing to integrate", ide: {}, blocks: [false, false, false],
                  empty: () => Texts.noIntegrationComponentsSelected },
                { tag: "only missing Visual Studio versions", ide: { missing: ["2022"] }, blocks: [false, false, false],
                  empty: () => Texts.noIntegrationVSIDEFound.arg(installerData.GetSupportedVisualStudioVersionsText()) },
                { tag: "a Visual Studio version", ide: { complete: ["2019"] }, blocks: [true, false, false] },
                { tag: "only build tools", ide: { buildTools: ["2019"] }, blocks: [true, false, false] },
                { tag: "Eclipse", ide: { eclipse: ["[4.10,4.30]"] }, blocks: [false, true, false] },
                { tag: "Xcode", ide: { xcode: ["[14.0,16.0]"] }, blocks: [false, false, true] },
                { tag: "all three", ide: { complete: ["2019"], eclipse: ["[4.10,4.30]"], xcode: ["[14.0,16.0]"] },
                  blocks: [true, true, true] },
            ]
        }
        function test_theBlocksThatShow(data) {
            const item = page(data.ide)
            compare([item.visualStudioBlock.visible, item.eclipseBlock.visible, item.xcodeBlock.visible], data.blocks)
            const any = data.blocks.indexOf(true) !== -1
            compare(item.caption.visible, any)
            compare(item.remark.visible, any)
            compare(item.emptyText.visible, !any)
            if (!any) {
                compare(item.emptyText.text, data.empty())
                verify(item.emptyText.text.indexOf("2022") !== -1 || data.ide.missing === undefined,
                       "the supported versions are named")
            }
        }

        function test_unusableVisualStudioVersionsAreDisabledWithTheirReason() {
            const item = page({ complete: ["2019"], buildTools: ["2019"], incomplete: ["2017"], missing: ["2022"] })
            const body = item.visualStudioBlock.body
            compare(labels(body.supportedBoxes), ["Visual Studio 2019", "Build Tools 2019"])
            compare(labels(body.unsupportedBoxes), ["Visual Studio 2017 (" + Texts.ideFoundButIncomplete + ")",
                                                    "Visual Studio 2022 (" + Texts.ideNotFoundOnMachine + ")"])
            compare(body.unsupportedBoxes.itemAt(1).Accessible.name,
                    "Visual Studio 2022 (" + AccessibleNames.ideNotFoundOnMachine + ")")
            const calls = testSupport.callCount("SetVisualStudioVersionSelected")
            for (let i = 0; i < body.unsupportedBoxes.count; ++i) {
                const box = body.unsupportedBoxes.itemAt(i)
                verify(box.disabled)
                verify(!box.checked)
                mouseClick(box)
                box.forceActiveFocus()
                keyClick(Qt.Key_Space)
            }
            compare(testSupport.callCount("SetVisualStudioVersionSelected"), calls, "no request for an unusable version")
        }

        function test_aVersionBoxAsksAndFollowsTheInstaller_data() {
            return [
                { tag: "click", act: (box) => mouseClick(box) },
                { tag: "space", act: (box) => { box.forceActiveFocus(); keyClick(Qt.Key_Space) } },
                { tag: "return", act: (box) => { box.forceActiveFocus(); keyClick(Qt.Key_Return) } },
                { tag: "accessibility toggle", act: (box) => verify(testSupport.accessibleAction(box, "toggle")) },
            ]
        }
        function test_aVersionBoxAsksAndFollowsTheInstaller(data) {
            const item = page({ complete: ["2019"], buildTools: ["2022"] })
            const boxes = item.visualStudioBlock.body.supportedBoxes
            const versionBox = boxes.itemAt(0)
            const toolsBox = boxes.itemAt(1)
            verify(!versionBox.checked)
            data.act(versionBox)
            compare(testSupport.lastArgument("SetVisualStudioVersionSelected"), "2019")
            verify(versionBox.checked, "the installer's answer checks the box")
            verify(!toolsBox.checked)
            data.act(versionBox)
            verify(!versionBox.checked, "a second time clears it")
            data.act(toolsBox)
            compare(testSupport.lastArgument("SetVisualStudioBuildToolsVersionSelected"), "2022")
            verify(toolsBox.checked)
            verify(!versionBox.checked)
        }

        function test_anEmbeddedChoiceOnlyForAnEclipseThePackageBrings_data() {
            return [
                { tag: "Eclipse of the package", ide: { eclipse: ["[4.10,4.30]"], embedded: true }, block: "eclipseBlock",
                  embedded: true },
                { tag: "no Eclipse of its own", ide: { eclipse: ["[4.10,4.30]"] }, block: "eclipseBlock", embedded: false },
                { tag: "Xcode, even with an Eclipse of the package", ide: { xcode: ["[14.0,16.0]"], embedded: true },
                  block: "xcodeBlock", embedded: false },
            ]
        }
        function test_anEmbeddedChoiceOnlyForAnEclipseThePackageBrings(data) {
            const item = page(data.ide)
            const body = item[data.block].body
            compare(body.embeddedButton.visible, data.embedded)
            verify(body.customButton.visible)
            verify(body.skipButton.visible)
            if (data.embedded) {
                mouseClick(body.embeddedButton)
                compare(installerData.EclipseSource, EclipseSource.Embedded)
                verify(body.embeddedButton.checked)
                verify(!body.skipButton.checked)
            }
        }

        function test_aFocusedControlBelowTheViewIsScrolledIntoSight() {
            const item = page({ complete: ["2015", "2017", "2019", "2022"], buildTools: ["2019", "2022"],
                                eclipse: ["[4.10,4.30]"], xcode: ["[14.0,16.0]"] })
            const flickable = item.blocksView.flickableItem
            verify(flickable.contentHeight > flickable.height, "the blocks do not fit")
            compare(flickable.contentY, 0)
            const skip = item.xcodeBlock.body.skipButton
            skip.forceActiveFocus()
            tryVerify(() => {
                const top = skip.mapToItem(flickable, 0, 0).y
                return flickable.contentY > 0 && top >= 0 && top + skip.height <= flickable.height
            }, 5000, "the Xcode block's last choice is in sight")
        }

        function test_aStoredPathShowsAsALocalPath_data() {
            return [
                { tag: "file URL", path: "file:///opt/eclipse", shown: "/opt/eclipse" },
                { tag: "file URL with an escaped blank", path: "file:///opt/my%20eclipse", shown: "/opt/my eclipse" },
                { tag: "plain path", path: "/opt/eclipse", shown: "/opt/eclipse" },
            ]
        }
        function test_aStoredPathShowsAsALocalPath(data) {
            const item = page({ eclipse: ["[4.10,4.30]"], eclipsePath: data.path, eclipseSource: EclipseSource.Custom })
            compare(item.eclipseBlock.body.pathField.text, data.shown)
        }

        function test_thePathIsTypedInOnlyForACustomChoice() {
            const item = page({ eclipse: ["[4.10,4.30]"], eclipsePath: "file:///opt/eclipse" })
            const body = item.eclipseBlock.body
            verify(body.skipButton.checked)
            verify(body.pathField.readOnly)
            verify(!body.pathField.enabled)
            mouseClick(body.customButton)
            compare(installerData.EclipseSource, EclipseSource.Custom)
            verify(body.customButton.checked)
            verify(!body.pathField.readOnly, "typed in: this platform offers no folder dialog")
            body.pathField.forceActiveFocus()
            body.pathField.selectAll()
            type("/home/user/eclipse")
            keyClick(Qt.Key_Return)
            compare(testSupport.lastArgument("SetEclipsePath"), "/home/user/eclipse")
            compare(body.pathField.text, "/home/user/eclipse")
        }

        function test_aRefusedPathShowsTheInstallersReason_data() {
            return [
                { tag: "Eclipse", ide: { eclipse: ["[4.10,4.30]"], eclipseSource: EclipseSource.Custom,
                                         eclipseRejection: "Not an Eclipse folder" }, block: "eclipseBlock",
                  text: "Not an Eclipse folder", none: () => installerData.EclipseSource = EclipseSource.None },
                { tag: "Xcode", ide: { xcode: ["[14.0,16.0]"], xcodeSource: XCodeSource.Custom,
                                       xcodeRejection: "Not an Xcode" }, block: "xcodeBlock",
                  text: "Not an Xcode", none: () => installerData.XCodeSource = XCodeSource.None },
            ]
        }
        function test_aRefusedPathShowsTheInstallersReason(data) {
            const item = page(data.ide)
            const body = item[data.block].body
            verify(!body.pathError.visible)
            body.pathField.forceActiveFocus()
            type("/tmp/nothing")
            keyClick(Qt.Key_Return)
            compare(body.pathError.text, data.text)
            verify(body.pathError.visible)
            tryVerify(() => body.pathError.y > body.pathField.y, 5000, "under the path")
            data.none()
            verify(!body.pathError.visible, "only while the custom choice holds")
        }

        function test_enteringThePageClearsAnEarlierPathError() {
            const ide = { eclipse: ["[4.10,4.30]"], eclipseSource: EclipseSource.Custom,
                          eclipseRejection: "Not an Eclipse folder" }
            const first = page(ide)
            installerData.EclipsePath = "/tmp/nothing"
            compare(installerData.CustomEclipseError, "Not an Eclipse folder")
            verify(first.eclipseBlock.body.pathError.visible)
            first.destroy()
            const again = page(ide)
            compare(installerData.CustomEclipseError, "")
            verify(!again.eclipseBlock.body.pathError.visible)
        }
    }
}

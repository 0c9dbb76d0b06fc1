import QtQuick
import QtTest
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: checkBoxComponent
        InstallerCheckBox { labelText: "Component" }
    }
    Component {
        id: comboComponent
        InstallerCustomCombobox { model: ["one", "two", "three", "four"]; width: 200 }
    }
    Component {
        id: imageComponent
        ScaledImage { source: "qrc:/img/check-48x48.png" }
    }
    Component {
        id: bordersComponent
        Item {
            property alias borders: borders
            property QtObject window: QtObject {
                property real x: 100
                property real y: 100
                property real width: 1000
                property real height: 800
                property int visibility: Window.Windowed
            }
            ResizableBorders { id: borders; window: parent.window }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: buttonOnWhiteComponent
        Rectangle {
            property alias button: button
            width: 300
            height: 80
            color: Colors.white
            InstallerTextButton { id: button; x: 50; y: 20; text: "Customize" }
        }
    }
    Component {
        id: versionComponent
        InstallerVersion {}
    }
    Component {
        id: htmlTextComponent
        ArbitraryHtmlText { width: 400 }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        // The focus frame of a button shows on what lies around it: on a
        // secondary button (white around its blue text) as much as on a
        // primary one (its blue filling around the white text).
        function test_theFocusFrameOfEveryButtonKindShows_data() {
            return [{ tag: "secondary", secondary: true }, { tag: "primary", secondary: false }]
        }
        function test_theFocusFrameOfEveryButtonKindShows(data) {
            const holder = createTemporaryObject(buttonOnWhiteComponent, root)
            const button = holder.button
            button.isSecondaryAction = data.secondary
            button.forceActiveFocus()
            verify(button.focusFrame.visible)
            waitForRendering(holder)
            const image = grabImage(holder)
            const frame = button.focusFrame
            const left = button.mapToItem(holder, frame.x, frame.y + frame.height / 2)
            const inside = button.mapToItem(holder, frame.x - 2, frame.y + frame.height / 2)
            const line = image.pixel(Math.floor(left.x), Math.floor(left.y))
            const around = image.pixel(Math.floor(inside.x), Math.floor(inside.y))
            verify(!Qt.colorEqual(line, around), "the frame " + line + " on " + around)
        }

        function test_sizesAreScaledOnceTheDataObjectExists() {
            compare(Sizes.stepWidth, 120)
            compare(Sizes.buttonHeight, 38)
        }

        function test_aPictureIsLaidOutAtHalfItsPixelSize() {
            const image = createTemporaryObject(imageComponent, root)
            tryCompare(image, "status", Image.Ready)
            compare(image.width, 24)
            compare(image.height, 24)
        }

        function test_aDisabledCheckBoxIgnoresClicksAndKeys_data() {
            return [{ tag: "disabled", properties: { disabled: true } },
                    { tag: "blocked by its root", properties: { rootDisabled: true } }]
        }
        function test_aDisabledCheckBoxIgnoresClicksAndKeys(data) {
            const box = createTemporaryObject(checkBoxComponent, root, data.properties)
            const selected = spy(box, "selectionInitiated")
            const clicked = spy(box, "clicked")
            mouseClick(box)
            box.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(clicked.count, 0)
            compare(selected.count, 0)
        }

        function test_aCheckBoxReportsTheRequestAndLeavesCheckedToItsOwner_data() {
            return [{ tag: "unchecked asks to select", checked: false, signalName: "selectionInitiated" },
                    { tag: "checked asks to deselect", checked: true, signalName: "deselectionInitiated" }]
        }
        function test_aCheckBoxReportsTheRequestAndLeavesCheckedToItsOwner(data) {
            const box = createTemporaryObject(checkBoxComponent, root, { checked: data.checked })
            const request = spy(box, data.signalName)
            const clicked = spy(box, "clicked")
            mouseClick(box)
            compare(clicked.count, 1)
            compare(request.count, 1)
            compare(box.checked, data.checked)
            box.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(request.count, 2)
            compare(box.checked, data.checked)
        }

        function test_theIndicatorShowsTheState() {
            const box = createTemporaryObject(checkBoxComponent, root, { checked: true, disabled: true })
            compare(box.indicator.source.toString(), "qrc:/img/checkbox-selected-disabled-48x48.png")
            box.radioButtonStyle = true
            box.disabled = false
            compare(box.indicator.source.toString(), "qrc:/img/radiobutton-selected-48x48.png")
            box.rootDisabled = true
            compare(box.indicator.source.toString(), "qrc:/img/alert-triangle-48x48.png")
        }

        function test_theComboBoxTabWrapsAndBacktabStepsBack() {
            const combo = createTemporaryObject(comboComponent, root)
            combo.forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(combo.popupOpen)
            compare(combo.highlightedIndex, -1)
            keyClick(Qt.Key_Backtab)
            compare(combo.highlightedIndex, 2, "from -1 the backward step gives the row before the last")
            combo.highlightedIndex = 3
            keyClick(Qt.Key_Tab)
            compare(combo.highlightedIndex, 0, "Tab on the last row wraps to the first")
            const activated = spy(combo, "activated")
            keyClick(Qt.Key_Return)
            compare(activated.count, 1)
            compare(activated.signalArguments[0][0], 0)
            compare(combo.selectedItemIndex, 0)
            verify(!combo.popupOpen)
        }

        // The popup holds its widest entry as drawn, also after the entries or
        // the font change.
        function test_theComboBoxPopupIsAsWideAsItsWidestEntry() {
            const combo = createTemporaryObject(comboComponent, root,
                                                { model: ["Add or remove components", "Repair", "Uninstall"],
                                                  isDropDownButton: true, width: 60 })
            combo.open()
            tryVerify(() => combo.popupOpen)
            const check = (what) => {
                const rows = combo.popupRows
                for (let i = 0; i < rows.children.length; ++i) {
                    const row = rows.children[i]
                    if (row.label === undefined) {
                        continue
                    }
                    const right = row.label.x + row.label.implicitWidth
                    verify(right <= row.width, what + ": '" + row.label.text + "' ends at " + right
                           + " in a row of " + row.width)
                }
            }
            check("as made")
            combo.model = ["Short", "An entry that is a good deal longer than all the others were"]
            tryVerify(() => combo.popupRows.children.length >= 2)
            check("new entries")
            const before = combo.widestEntry
            combo.entryPointSize = combo.entryPointSize * 2
            verify(combo.widestEntry > before, "a larger font widens the popup")
            check("a larger font")
            combo.close()
        }

        function test_draggingTheLeftBorderStopsAtTheMinimumWidth() {
            const frame = createTemporaryObject(bordersComponent, root)
            const window = frame.window
            const rightEdge = window.x + window.width
            frame.borders.drag(-1, 0, 5000, 0)
            compare(window.width, Sizes.windowMinimumWidth)
            compare(window.x + window.width, rightEdge)
            frame.borders.drag(1, 1, 50, 30)
            compare(window.width, Sizes.windowMinimumWidth + 50)
            compare(window.height, 830)
        }

        // The installer's name and version: side by side when they fit,
        // one under the other when not, nothing without a version.
        // A click and Enter open the one address a link's href means: its
        // character references decoded, its percent-encoding kept.
        function test_aLinkOpensTheSameAddressByClickAndByEnter_data() {
            return [
                { tag: "&amp; in the query", href: "\"https://help.example/find?a=1&amp;b=2\"",
                  opened: "https://help.example/find?a=1&b=2" },
                { tag: "percent-encoded space", href: "\"https://help.example/read%20me\"",
                  opened: "https://help.example/read me" },
                { tag: "numeric references, single quotes", href: "'https://help.example/find?a=1&#38;b=2&#x26;c=3'",
                  opened: "https://help.example/find?a=1&b=2&c=3" },
            ]
        }
        function test_aLinkOpensTheSameAddressByClickAndByEnter(data) {
            const text = createTemporaryObject(htmlTextComponent, root,
                                               { htmlText: "<a href=" + data.href + ">open this link</a> and more" })
            testSupport.clearOpenedUrls()
            mouseClick(text, 4, text.height / 2)
            compare(testSupport.openedUrls, [data.opened], "by click")

            testSupport.clearOpenedUrls()
            text.forceActiveFocus()
            keyClick(Qt.Key_Enter)
            compare(testSupport.openedUrls, [data.opened], "by Enter")
        }

        function test_theInstallersVersionFitsItsRoom_data() {
            return [
                { tag: "no version", version: "", room: 1000, shown: false },
                { tag: "room enough", version: "2025.3.1", room: 1000, shown: true, sideBySide: true },
                { tag: "too narrow", version: "2025.3.1", room: 20, shown: true, sideBySide: false },
            ]
        }
        function test_theInstallersVersionFitsItsRoom(data) {
            testSupport.setInstallerVersion(data.version)
            const label = createTemporaryObject(versionComponent, root, { availableWidth: data.room })
            compare(label.visible, data.shown)
            if (!data.shown) {
                return
            }
            compare(label.numberText.text, Texts.installerVersion.arg("2025.3.1"))
            compare(label.sideBySide, data.sideBySide)
            const number = label.numberText.mapToItem(label, 0, 0)
            const name = label.nameText
            if (data.sideBySide) {
                compare(number.y, 0)
                verify(number.x >= name.implicitWidth)
                compare(label.implicitHeight, Math.max(name.implicitHeight, label.numberText.implicitHeight))
            } else {
                compare(number.x, 0)
                verify(number.y >= name.implicitHeight)
            }
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 640

    TestCase {
        name: "ComponentPage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            testSupport.restartPresenter()
            installerData.CurrentMode = InstallMode.Install
            testSupport.setUpgradedVersions([])
            testSupport.setTotalSizes(0, 0)
        }

        function openPage(components, width) {
            testSupport.setComponents(components)
            const component = Qt.createComponent("qrc:/qml/CustomizeComponents.qml")
            compare(component.status, Component.Ready, component.errorString())
            const page = createTemporaryObject(component, root, { width: width || root.width, height: root.height })
            verify(page)
            page.init()
            // Clicks land where the cards are once the columns are laid out.
            waitForRendering(page)
            return page
        }
        function card(page, row) {
            const found = page.selector.layout.cardAt(row)
            verify(found, "card of row " + row)
            return found
        }
        function dependencyRows(card) {
            card.open = true
            tryVerify(() => card.body.status === Loader.Ready)
            waitForRendering(card)
            return card.dependencyRows()
        }
        function requests() {
            return testSupport.callCount("SelectComponent") + testSupport.callCount("TryToDeselectComponent")
        }
        function named(names) {
            return names.map(name => ({ name: name }))
        }

        function test_theExpandAllControlNeedsMoreThanOneCard_data() {
            return [
                { tag: "one card", names: ["Compiler"], shown: false },
                { tag: "three cards", names: ["Compiler", "Debugger", "Profiler"], shown: true },
            ]
        }
        function test_theExpandAllControlNeedsMoreThanOneCard(data) {
            const page = openPage(named(data.names))
            const control = page.selector.expandControl
            compare(control.visible, data.shown)
            compare(page.firstItemInFocusChain() === control, data.shown)
            if (!data.shown) {
                compare(page.firstItemInFocusChain(), card(page, 0).checkBox)
                return
            }
            mouseClick(control)
            compare(page.selector.expandText.text, Texts.collapseAll)
            for (let row = 0; row < data.names.length; ++row) {
                verify(card(page, row).open, "row " + row + " opened")
            }
            control.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(page.selector.expandText.text, Texts.expandAll)
            for (let row = 0; row < data.names.length; ++row) {
                verify(!card(page, row).open, "row " + row + " closed")
            }
        }

        function test_aLockedCardAsksForNothing_data() {
            return [
                { tag: "required by the product", entry: { name: "Runtime", selected: true, requiredByProduct: true } },
                { tag: "disabled", entry: { name: "Runtime", disabled: true } },
                { tag: "disabled and chosen", entry: { name: "Runtime", selected: true, disabled: true } },
            ]
        }
        function test_aLockedCardAsksForNothing(data) {
            const page = openPage([data.entry, { name: "Other" }])
            const locked = card(page, 0)
            const before = requests()
            mouseClick(locked.checkBox)
            mouseClick(locked.nameText)
            locked.checkBox.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(requests(), before, "no request reached the installer")
            compare(locked.selected, data.entry.selected === true && data.entry.disabled !== true)

            const disabled = data.entry.disabled === true
            compare(locked.briefReason.visible, disabled)
            compare(locked.border.color, disabled ? Colors.warning : Colors.expandableToolPreview.selectedBorder)
            if (disabled) {
                compare(locked.briefReason.text, Texts.disabledComponentHeader.arg("an unsupported operating system version"))
                compare(page.firstItemInFocusChain(), page.selector.expandControl)
                locked.open = true
                tryVerify(() => locked.body.status === Loader.Ready)
                const full = findChild(locked.body.item, "fullReason")
                verify(full.visible)
                compare(full.text, "This component needs a newer operating system version than the one on this machine.")
            }

            const free = card(page, 1)
            mouseClick(free.checkBox)
            compare(requests(), before + 1, "an unlocked card still asks")
            compare(testSupport.lastArguments("SelectComponent")[0], "component.1,v=1.1")
        }

        function test_aClickIsARequestAndTheCardsFollowTheAnswer() {
            const page = openPage([{ name: "Compiler", installedSize: 3 * 1048576 },
                                   { name: "Debugger", selected: true, installedSize: 1048576 }])
            const compiler = card(page, 0)
            const debuggerCard = card(page, 1)
            compare(compiler.border.width, 1)
            compare(compiler.propertiesLine.text, Texts.unselectedComponentProperties.arg("1.0"))

            mouseClick(compiler.checkBox)
            compare(testSupport.lastArguments("SelectComponent"), ["component.0,v=1.0", []])
            verify(compiler.selected, "the installer's change reached the card")
            compare(compiler.border.width, 2)
            compare(compiler.propertiesLine.text, Texts.selectedComponentProperties.arg("1.0")
                                                  .arg(compiler.componentData.GetInclusiveInstalledSize()))
            verify(compiler.propertiesLine.text !== Texts.selectedComponentProperties.arg("1.0").arg(
                       debuggerCard.componentData.GetInclusiveInstalledSize()), "each card shows its own size")

            mouseClick(debuggerCard.nameText)
            compare(testSupport.lastArguments("TryToDeselectComponent"), ["component.1,v=1.1", []])
        }

        function test_aDependencyRowAsksWithItsCardAsParent_data() {
            return [
                { tag: "select a recommended one", kind: "recommended", selected: false,
                  call: "SelectComponent", row: 0 },
                { tag: "deselect an optional one", kind: "optional", selected: true,
                  call: "TryToDeselectComponent", row: 1 },
            ]
        }
        function test_aDependencyRowAsksWithItsCardAsParent(data) {
            const tools = { name: "Tools" }
            tools[data.kind] = ["Helper"]
            const page = openPage([{ name: "Compiler" }, { name: "Debugger" }, tools,
                                   { name: "Helper", topLevel: false, selected: data.selected },
                                   { name: "Base", topLevel: false, selected: true }])
            compare(page.selector.layout.rowCount, 3)
            const rows = dependencyRows(card(page, 2))
            compare(rows.length, 1)
            compare(rows[0].nameText.text, "Helper")
            compare(rows[0].checkBox.checked, data.selected)
            mouseClick(rows[0].checkBox)
            compare(testSupport.lastArguments(data.call), ["component.3,v=1.3", ["component.2,v=1.2"]])
            if (!data.selected) {
                // The installer chose the dependency with its card; both show it.
                verify(rows[0].checkBox.checked)
                verify(card(page, 2).selected)
                compare(rows[0].propertiesLine.text, Texts.selectedComponentProperties.arg("1.3")
                                                     .arg(rows[0].componentData.GetInclusiveInstalledSize()))
            }
        }

        function test_newSizesReachTheCardsAndTheirDependencies() {
            const page = openPage([{ name: "Compiler", selected: true, optional: ["Helper"], installedSize: 1048576 },
                                   { name: "Other" },
                                   { name: "Helper", topLevel: false, selected: true, installedSize: 1048576 }])
            const compiler = card(page, 0)
            const helper = dependencyRows(compiler)[0]
            const cardLine = compiler.propertiesLine.text
            const helperLine = helper.propertiesLine.text
            testSupport.setComponentSizes(0, 700 * 1048576, 0)
            testSupport.setComponentSizes(2, 300 * 1048576, 0)
            verify(compiler.propertiesLine.text !== cardLine)
            compare(compiler.propertiesLine.text, Texts.selectedComponentProperties.arg("1.0")
                                                  .arg(compiler.componentData.GetInclusiveInstalledSize()))
            verify(helper.propertiesLine.text !== helperLine)
            compare(helper.propertiesLine.text, Texts.selectedComponentProperties.arg("1.2")
                                                .arg(helper.componentData.GetInclusiveInstalledSize()))
        }

        function test_theWarningShowsWhileNothingIsChosen() {
            const page = openPage(named(["Compiler", "Debugger"]))
            verify(page.selector.nothingToInstallText.visible)
            mouseClick(card(page, 1).checkBox)
            verify(!page.selector.nothingToInstallText.visible)
        }

        function test_aCardOfAnExclusiveGroupIsARadioButton_data() {
            return [
                { tag: "exclusive", exclusive: true },
                { tag: "free", exclusive: false },
            ]
        }
        function test_aCardOfAnExclusiveGroupIsARadioButton(data) {
            const page = openPage([{ name: "Compiler", exclusive: data.exclusive }, { name: "Other" }])
            compare(card(page, 0).checkBox.radioButtonStyle, data.exclusive)
            compare(card(page, 0).checkBox.indicator.source.toString(),
                    "qrc:/img/" + (data.exclusive ? "radiobutton" : "checkbox") + "-empty-48x48.png")
        }

        function test_aFocusedCardBelowTheViewIsScrolledIntoSight() {
            const names = []
            for (let n = 0; n < 30; ++n) {
                names.push("Component " + n)
            }
            const page = openPage(named(names))
            const flickable = page.selector.scrollView.flickableItem
            compare(flickable.contentY, 0)
            const last = card(page, 29)
            last.checkBox.forceActiveFocus()
            tryVerify(() => flickable.contentY > 0)
            tryVerify(() => !page.selector.scrollView.scrollAnimation.running)
            verify(last.y + last.height <= flickable.contentY + flickable.height + 1, "the card is in sight")
        }

        // A card opening above the focused one pushes it out of sight; the
        // view follows the focused card to where it now stands.
        function test_theViewFollowsTheFocusedCardWhenACardAboveOpens() {
            const entries = []
            for (let n = 0; n < 30; ++n) {
                entries.push({ name: "Component " + n, optional: n === 9 ? ["Extra 0", "Extra 1", "Extra 2", "Extra 3",
                                                                             "Extra 4", "Extra 5", "Extra 6", "Extra 7",
                                                                             "Extra 8", "Extra 9", "Extra 10", "Extra 11",
                                                                             "Extra 12", "Extra 13", "Extra 14"] : [] })
            }
            for (let n = 0; n < 15; ++n) {
                entries.push({ name: "Extra " + n, topLevel: false })
            }
            const page = openPage(entries, Sizes.componentPaneMinWidth + 20)
            compare(page.selector.layout.columnCount, 1)
            const flickable = page.selector.scrollView.flickableItem
            const focused = card(page, 10)
            focused.chevron.forceActiveFocus()
            tryVerify(() => !page.selector.scrollView.scrollAnimation.running && flickable.contentY > 0)
            const above = card(page, 9)
            above.open = true
            tryVerify(() => above.body.status === Loader.Ready)
            tryVerify(() => above.height > flickable.height, 5000, "the opened card is taller than the view")
            tryVerify(() => focused.y >= above.y + above.height, 5000, "the focused card moved down")
            tryVerify(() => focused.y >= flickable.contentY
                            && focused.y + focused.header.height <= flickable.contentY + flickable.height + 1,
                      5000, "the focused card is in sight again")
        }

        function test_aRequiredDependencyCannotBeChanged() {
            const page = openPage([{ name: "Compiler", required: ["Base"] }, { name: "Other" },
                                   { name: "Base", topLevel: false, selected: true }])
            const rows = dependencyRows(card(page, 0))
            compare(rows.length, 1)
            verify(rows[0].checkBox.checked)
            const before = requests()
            mouseClick(rows[0].checkBox)
            mouseClick(rows[0].nameText)
            compare(requests(), before)
        }

        // Tab runs along each line of cards before the next line, as the eye
        // reads them, and Backtab runs back the same way; an open card's own
        // controls come before the next card.
        function test_tabFollowsTheCardsInReadingOrder_data() {
            return [
                { tag: "two columns", width: 0, open: -1 },
                { tag: "two columns, the first card open", width: 0, open: 0 },
                { tag: "one column", width: Sizes.componentPaneMinWidth + Sizes.smallMargin, open: -1 },
            ]
        }
        function test_tabFollowsTheCardsInReadingOrder(data) {
            const names = ["A", "B", "C", "D", "E"]
            const entries = names.map(name => ({ name: name, optional: name === "A" ? ["A extra"] : [] }))
            entries.push({ name: "A extra", topLevel: false })
            const page = openPage(entries, data.width || undefined)
            const layout = page.selector.layout
            verify(layout.columnCount === (data.width ? 1 : 2))
            if (data.open >= 0) {
                dependencyRows(card(page, data.open))
            }
            const cardOf = (item) => {
                for (let row = 0; row < names.length; ++row) {
                    const candidate = card(page, row)
                    for (let at = item; at; at = at.parent) {
                        if (at === candidate) {
                            return row
                        }
                    }
                }
                return -1
            }
            const walk = (key, from) => {
                from.forceActiveFocus()
                const rows = [cardOf(from)]
                for (let step = 0; step < 40; ++step) {
                    keyClick(key)
                    const row = cardOf(page.Window.activeFocusItem)
                    if (row < 0) {
                        break
                    }
                    if (row !== rows[rows.length - 1]) {
                        rows.push(row)
                    }
                }
                return rows
            }
            compare(walk(Qt.Key_Tab, card(page, 0).firstFocusItem()), [0, 1, 2, 3, 4])
            compare(walk(Qt.Key_Backtab, card(page, 4).chevron), [4, 3, 2, 1, 0])
        }

        function test_narrowingLowersTheColumnsAndOpenCardsStayOpen() {
            const page = openPage(named(["A", "B", "C", "D", "E"]))
            const layout = page.selector.layout
            compare(layout.columnCount, 2)
            card(page, 3).open = true
            const wideCard = card(page, 3)
            page.width = Sizes.componentPaneMinWidth + Sizes.smallMargin
            tryCompare(layout, "columnCount", 1)
            const narrowCard = card(page, 3)
            verify(narrowCard !== wideCard, "the cards were made anew")
            verify(narrowCard.open)
            for (const row of [0, 1, 2, 4]) {
                verify(!card(page, row).open, "row " + row)
            }
            verify(narrowCard.width >= Sizes.componentPaneMinWidth)
            page.width = root.width
            tryCompare(layout, "columnCount", 2)
            verify(card(page, 3).open)
            verify(layout.width >= 2 * layout.columnWidth + Sizes.componentHSpacing - 1, "the columns fit the width")
        }

        function test_theSizesShownFollowTheMode_data() {
            return [
                { tag: "install", mode: InstallMode.Install, installationRow: true, downloadRow: false },
                { tag: "download", mode: InstallMode.Download, installationRow: false, downloadRow: true },
            ]
        }
        function test_theSizesShownFollowTheMode(data) {
            installerData.CurrentMode = data.mode
            const page = openPage([{ name: "Compiler", selected: true, installedSize: 5 * 1048576,
                                     downloadSize: 1048576 }, { name: "Other" }])
            testSupport.setTotalSizes(5 * 1048576, 0)
            const compiler = card(page, 0)
            const size = data.mode === InstallMode.Download ? compiler.componentData.GetInclusiveDownloadedSize()
                                                            : compiler.componentData.GetInclusiveInstalledSize()
            verify(compiler.componentData.GetInclusiveDownloadedSize()
                   !== compiler.componentData.GetInclusiveInstalledSize())
            compare(compiler.propertiesLine.text, Texts.selectedComponentProperties.arg("1.0").arg(size))
            compare(page.selector.installationSizeRow.visible, data.installationRow)
            compare(page.selector.downloadSizeRow.visible, data.downloadRow,
                    "a zero download total shows only in Download mode")
        }

        // The line under a name, on a card and on its dependency's row alike:
        // an installed component that stays adds nothing and says so (the
        // size of a modification is what it adds), and a component without a
        // version text has no separator before the rest.
        function test_theLineUnderTheNameSaysWhatTheChoiceMeans_data() {
            const mb = "1 MB"
            return [
                { tag: "to install", mode: InstallMode.Install, entry: { selected: true },
                  line: Texts.selectedComponentProperties.arg("1.0").arg(mb) },
                { tag: "not chosen", mode: InstallMode.Install, entry: {}, line: "1.0" },
                { tag: "installed and kept", mode: InstallMode.Modify, entry: { selected: true, installed: true },
                  line: Texts.selectedComponentProperties.arg("1.0").arg(Texts.installed) },
                { tag: "installed, to remove", mode: InstallMode.Modify, entry: { installed: true }, line: "1.0" },
                { tag: "to add", mode: InstallMode.Modify, entry: { selected: true },
                  line: Texts.selectedComponentProperties.arg("1.0").arg(mb) },
                { tag: "installed, downloaded", mode: InstallMode.Download, entry: { selected: true, installed: true },
                  line: Texts.selectedComponentProperties.arg("1.0").arg(mb) },
                { tag: "no version text", mode: InstallMode.Install, entry: { selected: true, displayVersion: "" },
                  line: mb },
                { tag: "no version text, installed", mode: InstallMode.Modify,
                  entry: { selected: true, installed: true, displayVersion: "" }, line: Texts.installed },
                { tag: "no version text, not chosen", mode: InstallMode.Install, entry: { displayVersion: "" },
                  line: "" },
            ]
        }
        function test_theLineUnderTheNameSaysWhatTheChoiceMeans(data) {
            installerData.CurrentMode = data.mode
            const sized = (entry) => Object.assign({ installedSize: 1048576, downloadSize: 1048576 }, entry)
            const page = openPage([sized(Object.assign({ name: "Compiler" }, data.entry)),
                                   { name: "Tools", optional: ["Helper"] },
                                   sized(Object.assign({ name: "Helper", topLevel: false }, data.entry))])
            const compiler = card(page, 0)
            compare(compiler.componentData.GetInclusiveInstalledSize(), "1 MB")
            compare(compiler.propertiesLine.text, data.line)
            const helper = dependencyRows(card(page, 1))[0]
            compare(helper.propertiesLine.text, data.line.replace("1.0", "1.2"))
        }

        function test_theStatusMarkTellsWhatHappens_data() {
            return [
                { tag: "installed and kept", entry: { installed: true, selected: true },
                  mark: "qrc:/img/package-installed-48x48.png" },
                { tag: "installed and left out", entry: { installed: true },
                  mark: "qrc:/img/package-uninstall-48x48.png" },
                { tag: "replacing older versions", entry: { selected: true }, upgraded: ["1.0.1", "0.9"],
                  mark: "qrc:/img/package-replace-48x48.png", note: true },
                { tag: "simply added", entry: { selected: true }, mark: "" },
            ]
        }
        function test_theStatusMarkTellsWhatHappens(data) {
            testSupport.setUpgradedVersions(data.upgraded || [])
            const entry = Object.assign({ name: "Compiler" }, data.entry)
            const page = openPage([entry, { name: "Other" }])
            const compiler = card(page, 0)
            compare(compiler.statusMark.visible, data.mark !== "")
            compare(compiler.statusMark.source.toString(), data.mark)
            compiler.open = true
            tryVerify(() => compiler.body.status === Loader.Ready)
            compare(compiler.showsUpgradeNote, data.note === true)
        }
    }
}

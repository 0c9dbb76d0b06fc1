import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// The component cards in as many equal columns as the width allows, row r
// in column r modulo the column count. The cards are made in row order, so
// that Tab goes through them as the eye reads them: along a line of cards,
// then to the next line. The cards mirror the installer's selection and
// sizes when it reports a change; the rows of open cards are kept here, so
// that cards made anew for another column count open again.
Item {
    id: layout

    property var componentsModel: installerData.CurrentProductTopLevelComponents
    property int rowCount: 0
    readonly property int columnCount: {
        if (!componentsModel) {
            return 1
        }
        const fitting = Math.floor((width + Sizes.smallMargin) / (Sizes.componentPaneMinWidth + Sizes.componentHSpacing))
        return Math.max(1, Math.min(fitting, rowCount))
    }
    // The columns and their spacing fill the width exactly.
    readonly property real columnWidth: Math.max(Sizes.componentPaneMinWidth,
                                                 (width - (columnCount - 1) * Sizes.componentHSpacing) / columnCount)
    property var openRows: ({})

    signal focusAt(int focusItemY, int focusItemHeight)

    readonly property int nameRole: 257
    readonly property int descriptionRole: 259
    readonly property int requiredRole: 260
    readonly property int recommendedRole: 261
    readonly property int optionalRole: 262
    readonly property int selectedRole: 263
    readonly property int componentRole: 264
    readonly property int requiredByProductRole: 268
    readonly property int versionRole: 269
    readonly property int installedSizeRole: 270
    readonly property int downloadSizeRole: 273
    readonly property int mutuallyExclusiveRole: 274

    function roleData(row, role) {
        return componentsModel ? componentsModel.GetData(row, role) : undefined
    }
    function list(row, role) {
        const value = roleData(row, role)
        const items = []
        for (let i = 0; value && i < value.length; ++i) {
            items.push(value[i])
        }
        return items
    }
    function refreshRowCount() {
        rowCount = componentsModel ? componentsModel.rowCount() : 0
    }
    // Every card that exists, in row order.
    function cards() {
        const found = []
        for (let row = 0; row < cardRepeater.count; ++row) {
            const card = cardRepeater.itemAt(row)
            if (card) {
                found.push(card)
            }
        }
        return found
    }
    function cardAt(row) {
        return cardRepeater.itemAt(row)
    }
    // The rows, each with the column count, so that another count makes
    // the cards anew.
    function rowsFor(columns) {
        const rows = []
        for (let row = 0; columns > 0 && row < rowCount; ++row) {
            rows.push({ row: row, columns: columns })
        }
        return rows
    }
    function isOpen(row) {
        return openRows[row] === true
    }
    function setOpen(row, open) {
        if (open) {
            openRows[row] = true
        } else {
            delete openRows[row]
        }
    }
    function openAll(open) {
        const rows = {}
        if (open) {
            for (let r = 0; r < rowCount; ++r) {
                rows[r] = true
            }
        }
        openRows = rows
        for (const card of cards()) {
            card.open = open
        }
    }
    function selectedOf(row, disabled) {
        return !disabled && roleData(row, selectedRole) === true
    }
    // A download takes an installed component too: only then its size counts.
    function propertiesOf(row, selected) {
        const download = installerData.CurrentMode === InstallMode.Download
        const installed = !download && selected && installerData.IsIndexedComponentInstalled(row)
        const size = selected ? roleData(row, download ? downloadSizeRole : installedSizeRole) : ""
        return Texts.componentProperties(roleData(row, versionRole), selected, installed, size)
    }
    function firstFocusItem() {
        const card = cardAt(0)
        return card ? card.firstFocusItem() : null
    }

    implicitHeight: {
        let tallest = 0
        for (let row = Math.max(0, cardRepeater.count - columnCount); row < cardRepeater.count; ++row) {
            const card = cardRepeater.itemAt(row)
            if (card) {
                tallest = Math.max(tallest, card.y + card.height)
            }
        }
        return tallest
    }

    // When cards open or close, the card whose check box or chevron has the
    // focus tells again where it now stands, so that the view follows it.
    onImplicitHeightChanged: {
        for (const card of cards()) {
            if (card.checkBox.activeFocus || card.chevron.activeFocus) {
                card.focusAt(card.y, card.header.height)
                return
            }
        }
    }

    Component.onCompleted: refreshRowCount()
    onComponentsModelChanged: {
        openRows = {}
        refreshRowCount()
    }

    Connections {
        target: layout.componentsModel
        ignoreUnknownSignals: true
        function onModelReset() { layout.refreshRowCount() }
        function onRowsInserted() { layout.refreshRowCount() }
        function onRowsRemoved() { layout.refreshRowCount() }
        function onLayoutChanged() { layout.refreshRowCount() }
    }

    Connections {
        target: installerData
        function onComponentsSelectionChanged() {
            for (const card of layout.cards()) {
                card.refreshSelection()
            }
        }
        function onComponentsSizesChanged() {
            for (const card of layout.cards()) {
                card.refreshProperties()
            }
        }
    }

    Repeater {
        id: cardRepeater
        model: layout.rowsFor(layout.columnCount)

        ExpandableToolPreview {
            id: card

            required property int index
            readonly property int row: index
            readonly property int column: row % layout.columnCount
            // The card above this one in its column; the first line has none.
            readonly property Item above: cardRepeater.count > 0 && row >= layout.columnCount
                                          ? cardRepeater.itemAt(row - layout.columnCount) : null

            function refreshSelection() {
                // A selection can disable a component (its install condition
                // is checked once it is selected).
                disabled = installerData.IsComponentDisabled(row)
                selected = layout.selectedOf(row, disabled)
                refreshProperties()
                updateDependencySelection()
            }
            function refreshProperties() {
                properties = layout.propertiesOf(row, selected)
                updateDependencySizes()
            }

            x: column * (layout.columnWidth + Sizes.componentHSpacing)
            y: above ? above.y + above.height + Sizes.smallMargin : 0
            width: layout.columnWidth
            height: implicitHeight
            name: layout.roleData(row, layout.nameRole)
            htmlDescription: layout.roleData(row, layout.descriptionRole)
            requiredDependenciesModel: layout.list(row, layout.requiredRole)
            recommendedDependenciesModel: layout.list(row, layout.recommendedRole)
            optionalDependenciesModel: layout.list(row, layout.optionalRole)
            isMutuallyExclusive: layout.roleData(row, layout.mutuallyExclusiveRole) === true
            disabled: installerData.IsComponentDisabled(row)
            selectable: layout.roleData(row, layout.requiredByProductRole) !== true
            disabledFullText: disabled ? installerData.GetComponentDisabledReasonFull(row) : ""
            disabledBriefText: disabled ? Texts.disabledComponentHeader.arg(
                                              installerData.GetComponentDisabledReasonBrief(row)) : ""
            componentData: layout.roleData(row, layout.componentRole)
            upgrading: componentData ? installerData.GetUpgradedComponentVersions(componentData).length > 0
                                     : false
            installed: installerData.IsIndexedComponentInstalled(row)

            Component.onCompleted: {
                open = layout.isOpen(row)
                refreshSelection()
            }
            onOpenChanged: layout.setOpen(row, open)
            onSelectionInitiated: installerData.SelectComponentByIndexInProduct(row)
            onDeselectionInitiated: installerData.TryDeselectComponentByIndexInProduct(row)
            onDependencySelectionInitiated: (dependency) => installerData.SelectComponentByData(dependency, [row])
            onDependencyDeselectionInitiated: (dependency) => installerData.TryDeselectComponentByData(dependency, [row])
            onFocusAt: (focusItemY, focusItemHeight) => layout.focusAt(focusItemY, focusItemHeight)
        }
    }
}

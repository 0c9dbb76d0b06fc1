import QtQuick
import "Constants"

// The card of one top-level component: a header with its check box, name,
// version line and status, and, while open, its description and the
// dependencies it brings or may bring. Every click is a request; `selected`
// shows what the installer answered.
Rectangle {
    id: card

    property bool open: false
    property bool selected: false
    property bool selectable: true
    property bool disabled: false
    property bool installed: false
    property bool upgrading: false
    property bool isMutuallyExclusive: false
    property string name: ""
    property string properties: ""
    property string htmlDescription: ""
    property string disabledBriefText: ""
    property string disabledFullText: ""
    property var componentData: null
    property var requiredDependenciesModel: []
    property var recommendedDependenciesModel: []
    property var optionalDependenciesModel: []

    readonly property alias checkBox: box
    readonly property alias chevron: chevron
    readonly property alias header: header
    readonly property alias nameText: nameText
    readonly property alias propertiesLine: propertiesLine
    readonly property alias briefReason: briefReason
    readonly property alias statusMark: statusMark
    readonly property alias body: body
    readonly property bool showsUpgradeNote: !installed && selected && upgrading

    signal selectionInitiated()
    signal deselectionInitiated()
    signal dependencySelectionInitiated(var dependency)
    signal dependencyDeselectionInitiated(var dependency)
    signal focusAt(int focusItemY, int focusItemHeight)

    function activate() {
        if (!selectable || disabled) {
            return
        }
        if (selected) {
            deselectionInitiated()
        } else {
            selectionInitiated()
        }
    }
    function toggleOpen() {
        open = !open
    }
    // The dependency rows shown while open; none while closed.
    function dependencyRows() {
        return body.item ? body.item.rows() : []
    }
    function updateDependencySelection() {
        const rows = dependencyRows()
        for (let i = 0; i < rows.length; ++i) {
            rows[i].updateSelection()
        }
    }
    function updateDependencySizes() {
        const rows = dependencyRows()
        for (let i = 0; i < rows.length; ++i) {
            rows[i].updateSize()
        }
    }
    function firstFocusItem() {
        return disabled ? chevron : box
    }

    // The content sits inside the wider border of a chosen card either way,
    // so that choosing a card does not move the cards below it.
    readonly property int frameWidth: 2
    implicitHeight: header.height + (open ? body.height : 0) + 2 * frameWidth
    color: Colors.expandableToolPreview.body
    border.width: selected ? 2 : 1
    border.color: disabled ? Colors.warning
                           : (selected ? Colors.expandableToolPreview.selectedBorder
                                       : Colors.expandableToolPreview.collapsedBorder)
    clip: true

    Item {
        id: header
        x: card.frameWidth
        y: card.frameWidth
        width: card.width - 2 * card.frameWidth
        height: headerColumn.implicitHeight + 2 * Sizes.minimumMargin

        Rectangle {
            anchors.fill: parent
            color: Colors.expandableToolPreview.header
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.toggleOpen()
        }

        InstallerCheckBox {
            id: box
            anchors.left: parent.left
            anchors.leftMargin: Sizes.minimumMargin
            anchors.top: parent.top
            anchors.topMargin: Sizes.minimumMargin
            checked: card.selected
            radioButtonStyle: card.isMutuallyExclusive
            disabled: !card.selectable || card.disabled
            Accessible.name: card.name
            onActiveFocusChanged: if (activeFocus) card.focusAt(card.y, header.height)
            onSelectionInitiated: card.activate()
            onDeselectionInitiated: card.activate()
        }

        Column {
            id: headerColumn
            anchors.left: box.right
            anchors.leftMargin: Sizes.minimumMargin
            anchors.right: statusMark.visible ? statusMark.left : chevron.left
            anchors.rightMargin: Sizes.minimumMargin
            y: Sizes.minimumMargin
            spacing: Sizes.minimumMargin / 2

            Text {
                id: nameText
                width: Math.min(implicitWidth, parent.width)
                text: card.name
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.m)
                font.bold: true
                MouseArea {
                    anchors.fill: parent
                    cursorShape: card.selectable && !card.disabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    // A click on the name acts on the check box, not on the card.
                    onClicked: box.toggle()
                }
            }
            Text {
                id: propertiesLine
                width: parent.width
                text: card.properties
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Colors.subtext
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.xs)
            }
            Text {
                id: briefReason
                width: parent.width
                visible: card.disabled
                text: card.disabledBriefText
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                wrapMode: Text.Wrap
                color: Colors.warning
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.xs)
            }
        }

        ComponentStatusMark {
            id: statusMark
            anchors.right: chevron.left
            anchors.rightMargin: Sizes.minimumMargin
            anchors.verticalCenter: chevron.verticalCenter
            installed: card.installed
            selected: card.selected
            upgrading: card.upgrading
        }

        ScaledImage {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: Sizes.minimumMargin
            anchors.top: parent.top
            anchors.topMargin: Sizes.minimumMargin
            source: card.open ? "qrc:/img/chevron-small-up-Regular-64x64.png"
                              : "qrc:/img/chevron-small-down-Regular-64x64.png"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: card.name
            Accessible.onPressAction: card.toggleOpen()
            onActiveFocusChanged: {
                if (activeFocus) {
                    keyboard.set(true)
                    card.focusAt(card.y, header.height)
                }
            }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    card.toggleOpen()
                    event.accepted = true
                }
            }
            FocusIndicator { focusTarget: chevron }
            KeyboardControl { id: keyboard }
        }
    }

    // The body is made when the card opens, so that a page of many closed
    // cards stays light.
    Loader {
        id: body
        x: card.frameWidth
        y: header.y + header.height
        width: header.width
        active: card.open
        visible: card.open
        sourceComponent: Rectangle {
            id: bodyArea

            function rows() {
                const found = []
                for (const repeater of [requiredRows, selectableRows]) {
                    for (let i = 0; i < repeater.count; ++i) {
                        const row = repeater.itemAt(i)
                        if (row) {
                            found.push(row)
                        }
                    }
                }
                return found
            }

            // Recommended dependencies first, then the optional ones.
            readonly property var selectableDependencies: {
                const all = []
                for (const list of [card.recommendedDependenciesModel, card.optionalDependenciesModel]) {
                    for (let i = 0; list && i < list.length; ++i) {
                        all.push(list[i])
                    }
                }
                return all
            }

            color: Colors.expandableToolPreview.body
            implicitHeight: Math.max(details.implicitHeight, upgradeNote.visible ? upgradeNote.implicitHeight : 0)
                            + 2 * Sizes.minimumMargin

            Column {
                id: details
                x: Sizes.minimumMargin
                y: Sizes.minimumMargin
                width: (upgradeNote.visible ? parent.width * 0.6 : parent.width) - 2 * Sizes.minimumMargin
                spacing: Sizes.minimumMargin

                Text {
                    objectName: "fullReason"
                    width: parent.width
                    visible: card.disabled
                    text: card.disabledFullText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    color: Colors.warning
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
                ArbitraryHtmlText {
                    width: parent.width
                    visible: card.htmlDescription !== ""
                    htmlText: card.htmlDescription
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
                Text {
                    width: parent.width
                    visible: requiredRows.count > 0
                    text: Texts.requiredDependencies
                    Accessible.name: AccessibleNames.requiredDependencies
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.s)
                    font.bold: true
                }
                Repeater {
                    id: requiredRows
                    model: card.requiredDependenciesModel
                    ComponentDependency {
                        required property var modelData
                        width: details.width
                        componentData: modelData
                        selectable: false
                        disabled: installerData.IsComponentDisabled(modelData)
                        disabledBriefText: disabled ? Texts.disabledComponentHeader.arg(
                                               installerData.GetComponentDisabledReasonBrief(modelData)) : ""
                        installed: installerData.IsComponentInstalled(modelData)
                        upgrading: installerData.GetUpgradedComponentVersions(modelData).length > 0
                        onFocusAt: (y, height) => card.focusAt(card.y + body.y + details.y + y, height)
                    }
                }
                Item {
                    width: 1
                    height: Sizes.minimumMargin
                    visible: selectableRows.count > 0
                }
                Text {
                    width: parent.width
                    visible: selectableRows.count > 0
                    text: Texts.optionalDependencies
                    Accessible.name: AccessibleNames.optionalDependencies
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.s)
                    font.bold: true
                }
                Repeater {
                    id: selectableRows
                    model: bodyArea.selectableDependencies
                    ComponentDependency {
                        required property var modelData
                        width: details.width
                        componentData: modelData
                        selectable: true
                        disabled: installerData.IsComponentDisabled(modelData)
                        disabledBriefText: disabled ? Texts.disabledComponentHeader.arg(
                                               installerData.GetComponentDisabledReasonBrief(modelData)) : ""
                        installed: installerData.IsComponentInstalled(modelData)
                        upgrading: installerData.GetUpgradedComponentVersions(modelData).length > 0
                        onDependencySelected: card.dependencySelectionInitiated(modelData)
                        onDependencyDeselected: card.dependencyDeselectionInitiated(modelData)
                        onFocusAt: (y, height) => card.focusAt(card.y + body.y + details.y + y, height)
                    }
                }
            }

            Rectangle {
                id: upgradeNote
                visible: card.showsUpgradeNote
                anchors.right: parent.right
                anchors.rightMargin: Sizes.minimumMargin
                y: Sizes.minimumMargin
                width: parent.width * 0.4 - Sizes.minimumMargin
                implicitHeight: noteText.implicitHeight + 2 * Sizes.minimumMargin
                height: implicitHeight
                color: Colors.upgradeMessageBackground
                border.width: 1
                border.color: Colors.expandableToolPreview.collapsedBorder

                ArbitraryHtmlText {
                    id: noteText
                    x: Sizes.minimumMargin
                    y: Sizes.minimumMargin
                    width: parent.width - 2 * Sizes.minimumMargin
                    htmlText: card.showsUpgradeNote && card.componentData
                              ? Texts.upgradeMessage.arg(Texts.bulletList(
                                                             installerData.GetUpgradedComponentVersions(card.componentData)))
                              : ""
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
        }
    }
}

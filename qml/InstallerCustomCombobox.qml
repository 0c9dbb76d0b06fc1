import QtQuick
import QtQuick.Controls
import "Constants"

// A selector (text with a caret) or drop-down button with a list of entries.
// Entries are texts or objects that `display` turns into text; an entry may
// carry its own `AccessibleName`.
Rectangle {
    id: combo

    property var model: []
    property string header: ""
    property string accessibleHeader: ""
    property var selectedItem
    property bool actionsPopupUp: false
    property real actionsPopupSpace: 0
    property real dynamicWidth: width
    property bool isDropDownButton: false
    property bool textIsLeftAligned: false
    // The size of the entries' font.
    property real entryPointSize: Math.max(1, Sizes.font.s)

    property int selectedItemIndex: -1
    property int highlightedIndex: -1
    readonly property bool popupOpen: popup.opened
    readonly property alias popupRows: column
    // The widest entry as the rows draw it: a hidden column of the same
    // texts in the same font follows every change of entries, font or size.
    readonly property real widestEntry: measures.implicitWidth

    signal activated(int index)

    function display(item) {
        return item
    }
    function count() {
        return model ? model.length : 0
    }
    function headerText() {
        if (header !== "") {
            return header
        }
        return selectedItemIndex >= 0 && selectedItemIndex < count() ? display(model[selectedItemIndex]) : ""
    }
    function open() {
        popup.open()
    }
    function close() {
        popup.close()
    }
    function choose(index) {
        selectedItemIndex = index
        popup.close()
        activated(index)
    }
    function accessibleNameOf(entry) {
        return entry !== null && typeof entry === "object" && entry.AccessibleName !== undefined ? entry.AccessibleName
                                                                                                  : display(entry)
    }

    Component.onCompleted: {
        if (model) {
            for (let i = 0; i < count(); ++i) {
                if (model[i] === selectedItem) {
                    selectedItemIndex = i
                    break
                }
            }
        }
    }

    implicitWidth: isDropDownButton ? dropDown.implicitWidth : selectorText.implicitWidth + caret.width + 3 * Sizes.minimumMargin
    implicitHeight: Sizes.buttonHeight
    color: "transparent"
    border.width: activeFocus && highlightedIndex === -1 && typeof mainWindow !== "undefined" && mainWindow
                  && mainWindow.keyboardControl ? 1 : 0
    border.color: Colors.border
    activeFocusOnTab: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleHeader !== "" ? accessibleHeader : headerText()
    Accessible.onPressAction: popup.opened ? popup.close() : popup.open()

    onActiveFocusChanged: if (!activeFocus) popup.close()

    Keys.onPressed: (event) => {
        switch (event.key) {
        case Qt.Key_Escape:
            popup.close()
            event.accepted = true
            break
        case Qt.Key_Space:
        case Qt.Key_Enter:
        case Qt.Key_Return:
            if (!popup.opened) {
                popup.open()
            } else if (highlightedIndex >= 0) {
                choose(highlightedIndex)
            }
            event.accepted = true
            break
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
            if (popup.opened && count() > 0) {
                const forward = event.key === Qt.Key_Tab
                highlightedIndex = forward ? (highlightedIndex + 1) % count()
                                           : (highlightedIndex + count() - 1) % count()
                event.accepted = true
            }
            break
        }
    }

    // Every entry on a line of its own in the rows' font: its width is the
    // widest line, and follows every change of entries, font or size. Not
    // seen, but kept visible so that its size is always up to date.
    Text {
        id: measures
        opacity: 0
        enabled: false
        text: {
            const lines = []
            for (let i = 0; i < combo.count(); ++i) {
                lines.push(combo.display(combo.model[i]))
            }
            return lines.join("\n")
        }
        textFormat: Text.PlainText
        font.family: Fonts.clearLight
        font.pointSize: combo.entryPointSize
    }

    InstallerTextButton {
        id: dropDown
        visible: combo.isDropDownButton
        width: combo.dynamicWidth
        text: combo.headerText()
        isDropDownButton: true
        popupVisible: popup.opened
        textIsLeftAligned: combo.textIsLeftAligned
        activeFocusOnTab: false
        callback: function () {
            popup.opened ? popup.close() : popup.open()
        }
    }

    Text {
        id: selectorText
        visible: !combo.isDropDownButton
        anchors.left: parent.left
        anchors.leftMargin: Sizes.minimumMargin
        anchors.verticalCenter: parent.verticalCenter
        text: combo.headerText()
        textFormat: Text.PlainText
        color: Colors.text
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }

    ScaledImage {
        id: caret
        visible: !combo.isDropDownButton
        anchors.left: selectorText.right
        anchors.leftMargin: Sizes.minimumMargin
        anchors.verticalCenter: parent.verticalCenter
        source: popup.opened ? "qrc:/img/caret-up-32x32.png" : "qrc:/img/caret-down-32x32.png"
    }

    MouseArea {
        visible: !combo.isDropDownButton
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: popup.opened ? popup.close() : popup.open()
    }

    Popup {
        id: popup

        readonly property real entriesWidth: combo.widestEntry + Sizes.smallMargin + 2 * rows.borderWidth

        padding: 0
        width: Math.max(entriesWidth, combo.isDropDownButton ? dropDown.width : 0)
        x: combo.dynamicWidth - entriesWidth
        y: combo.actionsPopupUp && combo.actionsPopupSpace < height ? -height : combo.height
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: combo.highlightedIndex = -1

        contentItem: Rectangle {
            id: rows

            readonly property int borderWidth: 1

            implicitHeight: column.implicitHeight + 2 * borderWidth
            border.width: borderWidth
            border.color: Colors.border

            Column {
                id: column
                x: rows.borderWidth
                y: rows.borderWidth
                width: parent.width - 2 * rows.borderWidth

                Repeater {
                    model: combo.count()

                    Rectangle {
                        id: row

                        required property int index
                        readonly property var entry: combo.model[index]

                        width: column.width
                        height: combo.height
                        color: rowMouse.containsMouse || combo.highlightedIndex === index ? Colors.border
                                                                                        : Colors.borderWhite
                        Accessible.role: Accessible.ListItem
                        Accessible.name: combo.accessibleNameOf(entry)
                        Accessible.onPressAction: combo.choose(index)

                        readonly property alias label: label

                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            x: Sizes.smallMargin / 2
                            text: combo.display(row.entry)
                            textFormat: Text.PlainText
                            color: rowMouse.containsMouse || combo.highlightedIndex === row.index ? Colors.borderWhite
                                                                                                : Colors.text
                            font.family: Fonts.clearLight
                            font.pointSize: combo.entryPointSize
                        }

                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: combo.choose(row.index)
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import "Constants"

// A check box (or radio-style box) that reports what the user asks for and
// leaves `checked` to its owner, which sets it from the installer's state.
Rectangle {
    id: box

    property string labelText: ""
    property int spacing: Sizes.minimumMargin
    property bool checked: false
    property bool disabled: false
    property bool rootDisabled: false
    property bool radioButtonStyle: false
    property color labelColor: Colors.text
    property int labelFontSize: Sizes.font.s
    property alias indicator: indicatorImage
    property alias label: labelItem

    signal selectionInitiated()
    signal deselectionInitiated()
    signal clicked()

    function toggle() {
        if (rootDisabled || disabled) {
            return
        }
        clicked()
        if (checked) {
            deselectionInitiated()
        } else {
            selectionInitiated()
        }
        checkedChanged()
    }

    function indicatorSource() {
        if (rootDisabled) {
            return "qrc:/img/alert-triangle-48x48.png"
        }
        const kind = radioButtonStyle ? "radiobutton" : "checkbox"
        const state = checked ? "selected" : "empty"
        return "qrc:/img/" + kind + "-" + state + (disabled ? "-disabled" : "") + "-48x48.png"
    }

    color: "transparent"
    implicitWidth: indicatorImage.width + (labelText !== "" ? labelItem.implicitWidth + spacing : 0)
    implicitHeight: Math.max(indicatorImage.height, labelItem.implicitHeight)
    activeFocusOnTab: true

    Accessible.role: radioButtonStyle ? Accessible.RadioButton : Accessible.CheckBox
    Accessible.name: labelText
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onToggleAction: {
        keyboard.set(false)
        box.toggle()
    }
    Accessible.onPressAction: {
        keyboard.set(false)
        box.toggle()
    }

    KeyboardControl { id: keyboard }

    onActiveFocusChanged: if (activeFocus) keyboard.set(true)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            box.toggle()
            event.accepted = true
        }
    }

    ScaledImage {
        id: indicatorImage
        anchors.verticalCenter: parent.verticalCenter
        source: box.indicatorSource()
    }

    Text {
        id: labelItem
        anchors.left: indicatorImage.right
        anchors.leftMargin: box.spacing
        anchors.verticalCenter: parent.verticalCenter
        visible: box.labelText !== ""
        text: box.labelText
        color: box.labelColor
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, box.labelFontSize)
    }

    FocusIndicator { focusTarget: box }

    MouseArea {
        anchors.fill: parent
        cursorShape: box.rootDisabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: {
            keyboard.set(false)
            box.toggle()
        }
    }
}

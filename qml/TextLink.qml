import QtQuick
import "Constants"

// A text that acts as a link: a click, Space, Enter, Return or an
// accessibility press emits `activated()`.
Text {
    id: link

    property color linkColor: Colors.link
    property color hoverColor: Colors.linkHover

    signal activated()

    function activate() {
        activated()
    }

    color: mouse.containsMouse ? hoverColor : linkColor
    font.family: Fonts.clear
    font.pointSize: Math.max(1, Sizes.font.s)
    activeFocusOnTab: true

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: {
        keyboard.set(false)
        link.activate()
    }

    KeyboardControl { id: keyboard }

    onActiveFocusChanged: if (activeFocus) keyboard.set(true)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            link.activate()
            event.accepted = true
        }
    }

    readonly property alias focusFrame: focusFrame

    FocusIndicator { id: focusFrame; focusTarget: link }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            keyboard.set(false)
            link.activate()
        }
    }
}

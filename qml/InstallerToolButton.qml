import QtQuick
import "Constants"

// A small flat button of the window's header (minimise, maximise, close).
Rectangle {
    id: button

    property alias iconSource: image.source
    property var callback

    function activate() {
        if (callback !== undefined && callback !== null) {
            callback()
        }
    }

    width: Sizes.toolButtonWidth
    height: Sizes.toolButtonHeight
    activeFocusOnTab: true
    color: mouseArea.containsMouse && enabled ? Colors.toolButtonHover : "transparent"
    border.width: mouseArea.containsMouse && enabled ? 1 : 0
    border.color: Colors.border

    Accessible.role: Accessible.Button
    Accessible.onPressAction: {
        keyboard.set(false)
        button.activate()
    }

    KeyboardControl { id: keyboard }

    onActiveFocusChanged: if (activeFocus) keyboard.set(true)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            button.activate()
            event.accepted = true
        }
    }

    ScaledImage {
        id: image
        anchors.centerIn: parent
    }

    FocusIndicator { focusTarget: button }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: {
            keyboard.set(false)
            button.activate()
        }
    }
}

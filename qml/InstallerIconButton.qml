import QtQuick
import "Constants"

// A round button showing only an icon (back, next, refresh).
Rectangle {
    id: button

    property url iconSourceFile: ""
    property bool isSecondaryAction: false
    property var callback

    readonly property bool hovered: mouseArea.containsMouse

    function activate() {
        if (callback !== undefined && callback !== null) {
            callback()
        }
    }

    width: Sizes.buttonHeight
    height: Sizes.buttonHeight
    radius: height / 2
    activeFocusOnTab: true
    color: isSecondaryAction ? "transparent"
                             : (!enabled ? Colors.primaryButtonDisabled
                                         : (hovered ? Colors.primaryButtonHover : Colors.primaryButton))
    border.width: 2
    border.color: !enabled ? Colors.secondaryButtonBorderDisabled
                           : (hovered ? Colors.secondaryButtonBorderHover : Colors.secondaryButtonBorder)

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
        anchors.centerIn: parent
        source: button.iconSourceFile
    }

    FocusIndicator { focusTarget: button; radius: button.radius }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            keyboard.set(false)
            button.activate()
        }
    }
}

import QtQuick
import "Constants"

// Eight drag handles along the frame of a window without a system frame.
// Dragging a top or left handle moves that edge and keeps the opposite one.
Item {
    id: borders

    property var window

    readonly property int handle: Sizes.resizeHandleSize
    readonly property bool windowed: window ? window.visibility === Window.Windowed : false

    // The new (position, size) of one axis after a drag by `offset` at the
    // near (top/left) or far (bottom/right) side.
    function resizeNear(position, size, minimum, offset) {
        const shift = Math.min(offset, size - minimum)
        return [position + shift, size - shift]
    }
    function resizeFar(size, minimum, offset) {
        return size + Math.max(offset, -(size - minimum))
    }
    function drag(horizontal, vertical, mouseX, mouseY) {
        if (!window) {
            return
        }
        if (horizontal < 0) {
            const [x, width] = resizeNear(window.x, window.width, Sizes.windowMinimumWidth, mouseX)
            window.x = x
            window.width = width
        } else if (horizontal > 0) {
            window.width = resizeFar(window.width, Sizes.windowMinimumWidth, mouseX)
        }
        if (vertical < 0) {
            const [y, height] = resizeNear(window.y, window.height, Sizes.windowMinimumHeight, mouseY)
            window.y = y
            window.height = height
        } else if (vertical > 0) {
            window.height = resizeFar(window.height, Sizes.windowMinimumHeight, mouseY)
        }
    }

    anchors.fill: parent

    component Handle: MouseArea {
        property int horizontal: 0
        property int vertical: 0
        property int shape: Qt.ArrowCursor
        property point pressed

        enabled: borders.windowed
        cursorShape: enabled ? shape : Qt.ArrowCursor
        onPressed: (mouse) => pressed = Qt.point(mouse.x, mouse.y)
        onPositionChanged: (mouse) => {
            if (pressedButtons & Qt.LeftButton) {
                borders.drag(horizontal, vertical, mouse.x - pressed.x, mouse.y - pressed.y)
            }
        }
    }

    Handle { x: 0; y: 0; width: handle; height: handle; horizontal: -1; vertical: -1; shape: Qt.SizeFDiagCursor }
    Handle { x: parent.width - handle; y: parent.height - handle; width: handle; height: handle; horizontal: 1; vertical: 1; shape: Qt.SizeFDiagCursor }
    Handle { x: parent.width - handle; y: 0; width: handle; height: handle; horizontal: 1; vertical: -1; shape: Qt.SizeBDiagCursor }
    Handle { x: 0; y: parent.height - handle; width: handle; height: handle; horizontal: -1; vertical: 1; shape: Qt.SizeBDiagCursor }
    Handle { x: handle; y: 0; width: parent.width - 2 * handle; height: handle; vertical: -1; shape: Qt.SizeVerCursor }
    Handle { x: handle; y: parent.height - handle; width: parent.width - 2 * handle; height: handle; vertical: 1; shape: Qt.SizeVerCursor }
    Handle { x: 0; y: handle; width: handle; height: parent.height - 2 * handle; horizontal: -1; shape: Qt.SizeHorCursor }
    Handle { x: parent.width - handle; y: handle; width: handle; height: parent.height - 2 * handle; horizontal: 1; shape: Qt.SizeHorCursor }
}

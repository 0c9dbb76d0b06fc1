import QtQuick
import QtQuick.Controls
import "Constants"

// The common form of the window's popups: modal, centred, sized to its
// content, a white panel with a thin frame (`frame`). `firstFocus` takes
// the keyboard focus when the popup opens under keyboard control. With
// `placedY` set (not negative) the popup stands at that height, centred
// across.
Popup {
    id: popup

    property real maxWidth: parent ? parent.width : 0
    property Item firstFocus
    // The control that had the focus when the popup opened; it gets it back
    // when the popup closes, so that the next Tab goes on from there.
    property Item opener: null
    property real placedY: -1
    readonly property real textWidth: maxWidth - 2 * Sizes.smallMargin

    padding: 0
    modal: true
    focus: true
    anchors.centerIn: placedY < 0 ? parent : undefined
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: placedY
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Colors.body
    }

    // The frame lies over the content, so that the button strips that reach
    // the popup's edges do not hide it.
    property Rectangle frame: Rectangle {
        parent: popup.background ? popup.background.parent : null
        anchors.fill: parent
        z: 1
        color: "transparent"
        border.width: 1
        border.color: Colors.popupBorder
    }

    onAboutToShow: {
        const window = parent ? parent.Window.window : null
        opener = window ? window.activeFocusItem : null
    }
    onClosed: {
        const back = opener
        opener = null
        if (back && back.visible && back.enabled && back.activeFocusOnTab) {
            back.forceActiveFocus()
        }
    }
    onOpened: {
        if (firstFocus && typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl) {
            firstFocus.forceActiveFocus()
        }
    }
}

import QtQuick
import "Constants"

// A thin frame just outside the control that has keyboard focus: a dark
// line with a light one inside it, so that one of them shows on any
// background, the blue of the failure page included.
Rectangle {
    id: frame

    property Item focusTarget: parent
    readonly property color innerColor: inner.border.color

    anchors.fill: focusTarget
    anchors.margins: -Sizes.focusIndicatorPadding
    color: "transparent"
    border.width: 1
    border.color: Colors.border
    visible: focusTarget ? focusTarget.activeFocus : false

    Rectangle {
        id: inner
        anchors.fill: parent
        anchors.margins: frame.border.width
        color: "transparent"
        border.width: 1
        border.color: Colors.white
    }
}

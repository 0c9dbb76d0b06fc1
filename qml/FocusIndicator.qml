import QtQuick
import "Constants"

// A thin frame just outside the control that has keyboard focus.
Rectangle {
    property Item focusTarget: parent

    anchors.fill: focusTarget
    anchors.margins: -Sizes.focusIndicatorPadding
    color: "transparent"
    border.width: 1
    border.color: Colors.border
    visible: focusTarget ? focusTarget.activeFocus : false
}

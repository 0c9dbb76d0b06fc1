import QtQuick
import "Constants"

// The focus frame of a button: round the button's text, in the text's colour
// (white on a primary button, the text's blue on a secondary one, which
// lies on a white or light background).
Rectangle {
    property Item focusTarget: parent
    property real contentWidth: 0
    property real contentHeight: 0
    property color lineColor: Colors.primaryButtonText

    width: contentWidth + 2 * Sizes.focusIndicatorPadding
    height: contentHeight + 2 * Sizes.focusIndicatorPadding
    color: "transparent"
    border.width: 1
    border.color: lineColor
    visible: focusTarget ? focusTarget.activeFocus : false
}

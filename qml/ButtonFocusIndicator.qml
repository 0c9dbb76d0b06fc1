import QtQuick
import "Constants"

// The focus frame of a button: round the button's text, in the text's colour.
Rectangle {
    property Item focusTarget: parent
    property real contentWidth: 0
    property real contentHeight: 0

    width: contentWidth + 2 * Sizes.focusIndicatorPadding
    height: contentHeight + 2 * Sizes.focusIndicatorPadding
    color: "transparent"
    border.width: 1
    border.color: Colors.primaryButtonText
    visible: focusTarget ? focusTarget.activeFocus : false
}

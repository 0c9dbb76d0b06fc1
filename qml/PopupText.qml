import QtQuick
import "Constants"

// A line of a popup: light body text, or bold when `emphasised`.
Text {
    property bool emphasised: false
    property int size: Sizes.font.xs

    wrapMode: Text.WordWrap
    color: Colors.text
    font.family: emphasised ? Fonts.clear : Fonts.clearLight
    font.bold: emphasised
    font.pointSize: Math.max(1, size)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}

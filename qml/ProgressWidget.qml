import QtQuick
import "Constants"

// A progress bar with a caption at its left (elided when space runs out)
// and one at its right.
Item {
    id: widget

    property string leftText: ""
    property string rightText: ""
    property real progressPercentage: 0
    readonly property alias leftLabel: left
    readonly property alias rightLabel: right
    readonly property alias filledPart: filled

    width: 300
    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight) + Sizes.minimumMargin + Sizes.progressBarWidth

    Text {
        id: left
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(0, widget.width - right.implicitWidth - Sizes.minimumMargin)
        // The file being checked or the operation's message: names as written.
        text: widget.leftText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Colors.text
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }
    Text {
        id: right
        anchors.right: parent.right
        anchors.top: parent.top
        text: widget.rightText
        color: Colors.text
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }
    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: left.bottom
        anchors.topMargin: Sizes.minimumMargin
        height: Sizes.progressBarWidth
        radius: Sizes.elementRadius
        color: Colors.header

        Rectangle {
            id: filled
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            radius: Sizes.elementRadius
            width: bar.width * Math.max(0, Math.min(100, widget.progressPercentage)) / 100
            color: Colors.progress
        }
    }
}

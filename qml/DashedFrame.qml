import QtQuick
import QtQuick.Shapes
import "Constants"

// A dashed outline round its parent over the frame's background.
Shape {
    anchors.fill: parent

    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.margins: 1
        color: Colors.dashedFrameBackground
    }

    ShapePath {
        strokeColor: Colors.dashedFrame
        strokeWidth: 1
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [7, 2]
        startX: 1
        startY: 1
        PathLine { x: width - 1; y: 1 }
        PathLine { x: width - 1; y: height - 1 }
        PathLine { x: 1; y: height - 1 }
        PathLine { x: 1; y: 1 }
    }
}

import QtQuick
import QtQuick.Shapes
import "Constants"

// A circular progress mark: a full ring in the background colour with an
// arc from the top, clockwise over `fillValue` of the circle, in the main
// colour, both with round ends. It does not turn by itself; a spinner
// animates its rotation.
Item {
    id: circle

    property int size: 100
    property int lineThickness: 7
    property real fillValue: 0
    property color mainColor: Colors.spinnerMainColor
    property color backgroundColor: Colors.spinnerBackgroundColor
    readonly property real radius: Math.max(0, size / 2 - lineThickness)

    width: size
    height: size

    Shape {
        anchors.fill: parent
        visible: circle.radius > 0

        ShapePath {
            fillColor: "transparent"
            strokeColor: circle.backgroundColor
            strokeWidth: circle.lineThickness
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: circle.size / 2
                centerY: circle.size / 2
                radiusX: circle.radius
                radiusY: circle.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: circle.fillValue > 0 ? circle.mainColor : "transparent"
            strokeWidth: circle.lineThickness
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: circle.size / 2
                centerY: circle.size / 2
                radiusX: circle.radius
                radiusY: circle.radius
                // The scene's angles run clockwise from three o'clock.
                startAngle: -90
                sweepAngle: Math.max(0, Math.min(1, circle.fillValue)) * 360
            }
        }
    }
}

import QtQuick
import "Constants"

// A circular progress mark: a full ring in the background colour with an
// arc from the top, clockwise over `fillValue` of the circle, in the main
// colour. It does not turn by itself; a spinner animates its rotation.
Canvas {
    id: circle

    property int size: 100
    property int lineThickness: 7
    property real fillValue: 0
    property color mainColor: Colors.spinnerMainColor
    property color backgroundColor: Colors.spinnerBackgroundColor

    width: size
    height: size
    onFillValueChanged: requestPaint()
    onSizeChanged: requestPaint()
    onLineThicknessChanged: requestPaint()
    onMainColorChanged: requestPaint()
    onBackgroundColorChanged: requestPaint()

    onPaint: {
        const context = getContext("2d")
        context.reset()
        const centre = size / 2
        const radius = size / 2 - lineThickness
        if (radius <= 0) {
            return
        }
        context.lineWidth = lineThickness
        context.lineCap = "round"

        context.beginPath()
        context.strokeStyle = backgroundColor
        context.arc(centre, centre, radius, 0, 2 * Math.PI, false)
        context.stroke()

        const fill = Math.max(0, Math.min(1, fillValue))
        if (fill > 0) {
            const start = 1.5 * Math.PI
            context.beginPath()
            context.strokeStyle = mainColor
            context.arc(centre, centre, radius, start, start + fill * 2 * Math.PI, false)
            context.stroke()
        }
    }
}

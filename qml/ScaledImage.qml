import QtQuick
import "Constants"

// A picture laid out at its pixel size x 100 / scaleFactor: the window's
// pictures are drawn at twice their layout size.
Image {
    property int scaleFactor: Sizes.imageScaleFactor

    width: sourceSize.width * 100 / scaleFactor
    height: sourceSize.height * 100 / scaleFactor
    fillMode: Image.PreserveAspectFit
    smooth: true
}

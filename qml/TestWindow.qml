import QtQuick
import QtQuick.Window

// An empty, invisible window: the graphics probe loads it alone to learn
// whether a QML window can be made at all.
Window {
    visible: false
}

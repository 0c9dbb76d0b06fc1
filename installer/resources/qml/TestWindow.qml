import QtQuick
import QtQuick.Window

// Loaded by the scene-graph probe: a window that is never shown.
Window {
    visible: false
    width: 1
    height: 1
}

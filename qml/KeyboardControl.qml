import QtQuick

// Tells the main window whether the user drives it with the keyboard (focus
// frames show) or with the mouse or an assistive tool (they hide). Outside
// the main window (a control tested alone) it does nothing.
QtObject {
    function set(value) {
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl !== undefined) {
            mainWindow.keyboardControl = value
        }
    }
}

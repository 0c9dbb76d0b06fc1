import QtQuick
import "Constants"

// The round re-check button of the prerequisites and proxy footers; its
// picture turns while `turning`, one turn a second.
InstallerIconButton {
    id: refresh

    property bool turning: false

    iconSourceFile: "qrc:/img/refresh-48x48.png"
    isSecondaryAction: true
    Accessible.name: AccessibleNames.refreshIconButton

    RotationAnimation on rotation {
        running: refresh.turning
        loops: Animation.Infinite
        from: 0
        to: 360
        duration: 1000
        onStopped: refresh.rotation = 0
    }
}

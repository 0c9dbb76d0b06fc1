import QtQuick
import QtQuick.Window
import "Constants"

// The splash screen: the package's picture, alone, in a frameless window of
// its size. A picture that fails to load still counts as ready, so start-up
// never waits on it.
Window {
    id: splash

    readonly property bool splashReady: image.status === Image.Ready || image.status === Image.Error

    objectName: "__splashscreen_window__"
    flags: Qt.SplashScreen | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: Texts.defaultTaskbarName
    width: image.width
    height: image.height
    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    visible: true

    ScaledImage {
        id: image
        source: installerExecutor.Splashscreen
    }
}

import QtQuick
import QtQuick.Window

// The invisible root window: it shows the splash screen, then the main
// window, in one loader whose source the executor sets.
Window {
    id: root

    property alias loader: loader

    signal splashLoaded()

    function finishSplash() {
        width = loader.width
        height = loader.height
        x = (Screen.width - width) / 2
        y = (Screen.height - height) / 2
        splashLoaded()
    }

    // Called by the executor once its event loop runs.
    function onEventLoopStarted() {
        const splash = loader.item
        if (!splash || splash.objectName !== "__splashscreen_window__") {
            return
        }
        if (splash.splashReady) {
            finishSplash()
            return
        }
        const whenReady = function () {
            if (splash.splashReady) {
                splash.splashReadyChanged.disconnect(whenReady)
                root.finishSplash()
            }
        }
        splash.splashReadyChanged.connect(whenReady)
    }

    visible: false

    Loader {
        id: loader
        source: installerExecutor.WindowSource
    }
}

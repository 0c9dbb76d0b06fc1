pragma Singleton
import QtQuick
import QtQuick.Window

// The window's measures in device-independent pixels, scaled by the
// installer's factor. Before the window's data object exists (the splash
// screen) every scaled measure is 0.
QtObject {
    function scale(n) {
        return typeof installerData !== "undefined" && installerData ? installerData.GetScaleFactor() * n : 0
    }

    // Buttons and margins
    readonly property int toolButtonWidth: scale(30)
    readonly property int toolButtonHeight: scale(30)
    readonly property int minimumMargin: scale(10)
    readonly property int smallMargin: scale(20)
    readonly property int largeMargin: scale(78)
    readonly property int midMargin: scale(45)
    readonly property int progressWidgetMargin: scale(100)
    readonly property int summaryBoxMargin: scale(32)
    readonly property int installationModeHMargin: scale(31)
    readonly property int buttonHeight: scale(38)
    readonly property int buttonDefaultMinWidth: scale(109)
    readonly property int focusIndicatorPadding: scale(2)

    // Frame
    readonly property int resizeHandleSize: 5
    readonly property int headerHeight: scale(60)
    readonly property int footerHeight: scale(55)
    readonly property int separatorWidth: scale(1)
    readonly property int scrollbarWidth: scale(8)
    readonly property int progressBarWidth: scale(10)
    readonly property int shadowWidth: scale(3)
    readonly property int shadowHeight: scale(5)
    readonly property int elementRadius: scale(1)
    readonly property int dashLength: scale(8)

    // Steps
    readonly property int stepDiameter: scale(40)
    readonly property int currentStepDiameter: scale(60)
    readonly property int stepWidth: 2 * scale(currentStepDiameter)

    // Content
    readonly property int productIconMaxHeight: scale(96)
    readonly property int productIconMaxWidth: scale(180)
    readonly property int componentHSpacing: scale(43)
    readonly property int dashboardProductsSpacing: scale(24)
    readonly property int componentPaneMinWidth: scale(500)
    readonly property int imageScaleFactor: 200

    // Font point sizes
    readonly property QtObject font: QtObject {
        readonly property int xxs: scale(8)
        readonly property int xs: scale(9)
        readonly property int s: scale(10)
        readonly property int m: scale(11)
        readonly property int l: scale(12)
        readonly property int xl: scale(13)
        readonly property int xxl: scale(14)
        readonly property int xxxl: scale(15)
        readonly property int xxxxl: scale(17)
        readonly property int x5l: scale(28)
    }

    // Window
    readonly property int windowDefaultWidth: Math.min(Screen.width, scale(1280))
    readonly property int windowDefaultHeight: Math.min(Screen.height, scale(720))
    readonly property int windowMinimumWidth: Math.min(Screen.width, scale(800))
    readonly property int windowMinimumHeight: Math.min(Screen.height, scale(720))

    // Spinners: line thickness and size
    readonly property int lineThicknessProgressOverview: scale(3)
    readonly property int sizeProgressOverview: scale(22)
    readonly property int lineThicknessProductsOverview: scale(4)
    readonly property int sizeProductsOverview: scale(26)
    readonly property int lineThicknessComponentsProgress: scale(6)
    readonly property int sizeComponentsProgress: scale(52)
}

pragma Singleton
import QtQuick

// The window's palette and the role names the controls use.
QtObject {
    id: colors

    function disabled(color) {
        return Qt.rgba(color.r, color.g, color.b, color.a * 0.4)
    }

    // Palette
    readonly property color classicBlue: "#0068B5"
    readonly property color classicBlueShade1: "#004A86"
    readonly property color white: "#ffffff"
    readonly property color energyBlueShade1: "#0095CA"
    readonly property color energyBlueShade2: "#005B85"
    readonly property color mediumSeaGreen: "#3CB371"
    readonly property color darkCyan: "#008B8B"
    readonly property color eclipseText: "#C376FF"
    readonly property color daisyTint1: "#FFE17A"
    readonly property color orangered: "#FF4500"
    readonly property color level1: "#F7F8FA"
    readonly property color textWatermark: "#ACB0B6"
    readonly property color level8: "#898F97"
    readonly property color textMain: "#2D3741"
    readonly property color visualStudioText: "#BE06C4"
    readonly property color xcodeText: "#02ACF2"

    // classicBlue
    readonly property color externalBorder: classicBlue
    readonly property color popupBorder: classicBlue
    readonly property color border: classicBlue
    readonly property color primaryButton: classicBlue
    readonly property color secondaryButtonBorder: classicBlue
    readonly property color secondaryButtonText: classicBlue
    readonly property color dashedFrame: classicBlue
    readonly property color confirmationText: classicBlue
    readonly property color scrollHandle: classicBlue
    readonly property color pastStep: classicBlue
    readonly property color futureStep: classicBlue
    readonly property color stepLine: classicBlue
    readonly property color progress: classicBlue
    readonly property color installationFailBackground: classicBlue
    readonly property color spinnerMainColor: classicBlue

    // classicBlueShade1
    readonly property color primaryButtonHover: classicBlueShade1
    readonly property color secondaryButtonBorderHover: classicBlueShade1
    readonly property color secondaryButtonTextHover: classicBlueShade1

    // white
    readonly property color borderWhite: white
    readonly property color body: white
    readonly property color primaryButtonText: white
    readonly property color dashedFrameBackground: white
    readonly property color upgradeMessageBackground: white
    readonly property color installationFailLink: white

    // energy blues
    readonly property color link: energyBlueShade1
    readonly property color currentStep: energyBlueShade1
    readonly property color locationChange: energyBlueShade1
    readonly property color linkHover: energyBlueShade2

    // level1
    readonly property color header: level1
    readonly property color footer: level1
    readonly property color toolButtonHover: level1
    readonly property color prerequisiteBackground: level1
    readonly property color ideSelectorBackground: level1
    readonly property color scrollBar: level1

    // textWatermark
    readonly property color borderDisabled: textWatermark
    readonly property color linkDisabled: textWatermark
    readonly property color primaryButtonDisabled: textWatermark
    readonly property color secondaryButtonBorderDisabled: textWatermark
    readonly property color secondaryButtonTextDisabled: textWatermark
    readonly property color separator: textWatermark
    readonly property color pastDisabledStep: textWatermark
    readonly property color currentDisabledStep: textWatermark
    readonly property color futureDisabledStep: textWatermark
    readonly property color spinnerBackgroundColor: textWatermark

    readonly property QtObject expandableToolPreview: QtObject {
        readonly property color selectedBorder: colors.classicBlue
        readonly property color header: colors.white
        readonly property color body: colors.white
        readonly property color headerSummary: colors.white
        readonly property color bodySummary: colors.header
        readonly property color collapsedBorder: colors.textWatermark
    }

    // level8, textMain
    readonly property color subtext: level8
    readonly property color popupBackground: level8
    readonly property color text: textMain
    readonly property color headerText: textMain
    readonly property color headerTitle: textMain

    // accents
    readonly property color newProduct: daisyTint1
    readonly property color updateProduct: mediumSeaGreen
    readonly property color updateProductHover: darkCyan
    readonly property color warning: orangered
}

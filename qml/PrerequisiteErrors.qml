import QtQuick
import QtQuick.Controls
import "Constants"

// The unmet prerequisites: the critical ones under their caption, then the
// warnings under theirs, each entry in its own block. The lists are read
// again whenever the checks report new results.
InstallerScrollview {
    id: view

    property var criticals: []
    property var warnings: []
    readonly property alias criticalsCaption: criticalsCaption
    readonly property alias warningsCaption: warningsCaption
    readonly property alias criticalBlocks: criticalRepeater
    readonly property alias warningBlocks: warningRepeater

    function reload() {
        criticals = installerData.CriticalPrerequisites
        warnings = installerData.WarningPrerequisites
    }

    Component.onCompleted: reload()

    Connections {
        target: installerData
        function onPrerequisitesChanged() { view.reload() }
    }

    component Caption: Text {
        width: view.availableWidth
        wrapMode: Text.WordWrap
        color: Colors.warning
        font.family: Fonts.clear
        font.bold: true
        font.pointSize: Math.max(1, Sizes.font.xxl)
    }
    component Block: Rectangle {
        id: block
        required property string modelData
        width: view.availableWidth
        height: entry.implicitHeight + 2 * Sizes.minimumMargin
        color: Colors.prerequisiteBackground
        ArbitraryHtmlText {
            id: entry
            x: Sizes.minimumMargin
            y: Sizes.minimumMargin
            width: block.width - 2 * Sizes.minimumMargin
            horizontalAlignment: Text.AlignLeft
            htmlText: block.modelData
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.s)
        }
    }

    Column {
        width: view.availableWidth
        spacing: Sizes.minimumMargin

        Caption {
            id: criticalsCaption
            visible: view.criticals.length > 0
            text: Texts.criticalsHeader
            Accessible.name: AccessibleNames.criticalsHeader
        }
        Repeater {
            id: criticalRepeater
            model: view.criticals
            Block {}
        }
        Caption {
            id: warningsCaption
            visible: view.warnings.length > 0
            text: Texts.warningsHeader
            Accessible.name: AccessibleNames.warningsHeader
        }
        Repeater {
            id: warningRepeater
            model: view.warnings
            Block {}
        }
    }
}

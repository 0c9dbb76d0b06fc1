import QtQuick
import "Constants"

// The installer's name and version, side by side when there is room, else
// one above the other; hidden when the installer has no version.
Item {
    id: version

    property real availableWidth: 0
    readonly property string versionText: installerData.GetInstallerVersion()
    readonly property bool sideBySide: name.implicitWidth + number.implicitWidth <= availableWidth
    readonly property alias nameText: name
    readonly property alias numberText: number

    visible: versionText !== ""
    implicitWidth: sideBySide ? name.implicitWidth + number.implicitWidth
                              : Math.max(name.implicitWidth, number.implicitWidth)
    implicitHeight: sideBySide ? Math.max(name.implicitHeight, number.implicitHeight)
                               : name.implicitHeight + number.implicitHeight

    Text {
        id: name
        text: Texts.softwareInstaller
        color: Colors.subtext
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.xs)
        Accessible.name: AccessibleNames.softwareInstaller
    }
    Text {
        id: number
        x: version.sideBySide ? name.implicitWidth : 0
        y: version.sideBySide ? 0 : name.implicitHeight
        text: Texts.installerVersion.arg(version.versionText)
        color: Colors.subtext
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.xs)
        Accessible.name: AccessibleNames.installerVersion.arg(version.versionText)
    }
}

import QtQuick
import QtQuick.Controls
import "Constants"

// What will happen to a component that is or will be on the machine: it
// stays installed, it will be uninstalled, or it replaces older versions.
// Nothing shows for a component that is simply added or left out.
ScaledImage {
    id: mark

    property bool installed: false
    property bool selected: false
    property bool upgrading: false
    readonly property string tip: installed ? (selected ? Texts.installed : Texts.willBeUninstalled)
                                            : (upgrading && selected ? Texts.willBeUpgraded : "")

    source: installed ? (selected ? "qrc:/img/package-installed-48x48.png" : "qrc:/img/package-uninstall-48x48.png")
                      : (upgrading && selected ? "qrc:/img/package-replace-48x48.png" : "")
    visible: tip !== ""
    Accessible.role: Accessible.Graphic
    Accessible.name: installed ? (selected ? AccessibleNames.installed : AccessibleNames.willBeUninstalled)
                               : (upgrading && selected ? AccessibleNames.willBeUpgraded : "")

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && mark.visible
    ToolTip.text: mark.tip
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// One dependency inside an open component card: its check box, name, the
// version (and size while chosen), its description and, when it cannot be
// changed, why. A click only asks; the box shows what the installer says.
Item {
    id: dependency

    property var componentData: null
    property bool selectable: true
    property bool selected: false
    property bool disabled: false
    property string disabledBriefText: ""
    property bool installed: false
    property bool upgrading: false
    property string propertiesText: ""

    readonly property alias checkBox: box
    readonly property alias nameText: nameText
    readonly property alias propertiesLine: propertiesLine
    readonly property alias statusMark: statusMark
    readonly property alias disabledText: disabledText

    signal dependencySelected()
    signal dependencyDeselected()
    signal focusAt(int focusItemY, int focusItemHeight)

    function updateSelection() {
        disabled = componentData ? installerData.IsComponentDisabled(componentData) : false
        selected = componentData ? installerData.IsComponentSelected(componentData) : false
        updateSize()
    }
    function updateSize() {
        if (!componentData) {
            propertiesText = ""
            return
        }
        const download = installerData.CurrentMode === InstallMode.Download
        const installed = !download && selected && installerData.IsComponentInstalled(componentData)
        const size = !selected ? "" : download ? componentData.GetInclusiveDownloadedSize()
                                               : componentData.GetInclusiveInstalledSize()
        propertiesText = Texts.componentProperties(componentData.GetVersion(), selected, installed, size)
    }
    function activate() {
        if (!selectable || disabled) {
            return
        }
        if (selected) {
            dependencyDeselected()
        } else {
            dependencySelected()
        }
    }

    Component.onCompleted: updateSelection()

    implicitHeight: content.implicitHeight

    Column {
        id: content
        width: parent.width
        spacing: Sizes.minimumMargin / 2

        Item {
            width: parent.width
            height: Math.max(box.height, nameColumn.implicitHeight)

            InstallerCheckBox {
                id: box
                anchors.left: parent.left
                anchors.top: parent.top
                checked: dependency.selected
                disabled: !dependency.selectable || dependency.disabled
                radioButtonStyle: dependency.componentData ? dependency.componentData.IsMutuallyExclusive() : false
                Accessible.name: nameText.text
                onActiveFocusChanged: if (activeFocus) dependency.focusAt(dependency.y, dependency.height)
                // The box never changes itself; the owner asks the installer.
                onSelectionInitiated: dependency.activate()
                onDeselectionInitiated: dependency.activate()
            }

            Column {
                id: nameColumn
                anchors.left: box.right
                anchors.leftMargin: Sizes.minimumMargin
                anchors.right: statusMark.visible ? statusMark.left : parent.right
                anchors.rightMargin: statusMark.visible ? Sizes.minimumMargin : 0

                Text {
                    id: nameText
                    width: parent.width
                    text: dependency.componentData ? dependency.componentData.GetName() : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.s)
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: dependency.selectable && !dependency.disabled ? Qt.PointingHandCursor
                                                                                   : Qt.ArrowCursor
                        onClicked: dependency.activate()
                    }
                }
                Text {
                    id: propertiesLine
                    width: parent.width
                    text: dependency.propertiesText
                    textFormat: Text.PlainText
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }

            ComponentStatusMark {
                id: statusMark
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                installed: dependency.installed
                selected: dependency.selected
                upgrading: dependency.upgrading
            }
        }

        ArbitraryHtmlText {
            x: box.width + Sizes.minimumMargin
            width: parent.width - x
            visible: htmlText !== ""
            htmlText: dependency.componentData ? dependency.componentData.GetHtmlDescription() : ""
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
        Text {
            id: disabledText
            x: box.width + Sizes.minimumMargin
            width: parent.width - x
            visible: dependency.disabled
            text: dependency.disabledBriefText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Colors.warning
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
    }
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// The component choice under the steps bar: a warning while nothing would
// be installed, the product's description, the total sizes with the
// expand/collapse-all control, and the component cards.
Item {
    id: selector

    readonly property bool downloading: installerData.CurrentMode === InstallMode.Download
    readonly property bool allOpen: expandControl.expanded
    readonly property alias layout: cards
    readonly property alias scrollView: scrollView
    readonly property alias expandControl: expandControl
    readonly property alias nothingToInstallText: nothingToInstall
    readonly property alias installationSizeRow: installationSizeRow
    readonly property alias downloadSizeRow: downloadSizeRow
    readonly property alias expandText: expandText

    function firstFocusItem() {
        return expandControl.visible ? expandControl : cards.firstFocusItem()
    }
    function toggleAll() {
        expandControl.expanded = !expandControl.expanded
        cards.openAll(expandControl.expanded)
    }
    Column {
        id: top
        width: parent.width
        spacing: Sizes.minimumMargin

        Text {
            id: nothingToInstall
            width: parent.width
            visible: !installerData.ValidComponentsSelection
            horizontalAlignment: Text.AlignHCenter
            text: Texts.nothingToInstall
            wrapMode: Text.Wrap
            color: Colors.warning
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: installerData.CurrentProduct ? installerData.CurrentProduct.GetDescription() : ""
            wrapMode: Text.Wrap
            color: Colors.text
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Item {
            width: parent.width
            height: Math.max(sizes.implicitHeight, expandControl.height)

            Row {
                id: sizes
                anchors.verticalCenter: parent.verticalCenter
                spacing: Sizes.smallMargin

                Row {
                    id: installationSizeRow
                    visible: !selector.downloading
                    Text {
                        text: Texts.installationSize + ": "
                        Accessible.name: AccessibleNames.installationSize
                        color: Colors.text
                        font.family: Fonts.clear
                        font.pointSize: Math.max(1, Sizes.font.s)
                        font.bold: true
                    }
                    Text {
                        objectName: "installationSizeValue"
                        text: installerData.InstallationSize
                        color: Colors.text
                        font.family: Fonts.clearLight
                        font.pointSize: Math.max(1, Sizes.font.s)
                    }
                }
                Row {
                    id: downloadSizeRow
                    visible: selector.downloading || !installerData.ZeroDownloadTotalSize
                    Text {
                        text: Texts.downloadSize + ": "
                        Accessible.name: AccessibleNames.downloadSize
                        color: Colors.text
                        font.family: Fonts.clear
                        font.pointSize: Math.max(1, Sizes.font.s)
                        font.bold: true
                    }
                    Text {
                        objectName: "downloadSizeValue"
                        text: installerData.DownloadTotalSize
                        color: Colors.text
                        font.family: Fonts.clearLight
                        font.pointSize: Math.max(1, Sizes.font.s)
                    }
                }
            }

            Item {
                id: expandControl

                property bool expanded: false

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: expandRow.implicitWidth
                height: expandRow.implicitHeight
                visible: cards.rowCount > 1
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: expanded ? AccessibleNames.collapseAll : AccessibleNames.expandAll
                Accessible.onPressAction: {
                    keyboard.set(false)
                    selector.toggleAll()
                }
                onActiveFocusChanged: if (activeFocus) keyboard.set(true)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                        selector.toggleAll()
                        event.accepted = true
                    }
                }

                KeyboardControl { id: keyboard }

                Row {
                    id: expandRow
                    spacing: Sizes.minimumMargin / 2
                    ScaledImage {
                        anchors.verticalCenter: parent.verticalCenter
                        source: expandControl.expanded ? "qrc:/img/chevron-double-small-up-Regular-48x48.png"
                                                       : "qrc:/img/chevron-double-small-down-Regular-48x48.png"
                    }
                    Text {
                        id: expandText
                        anchors.verticalCenter: parent.verticalCenter
                        text: expandControl.expanded ? Texts.collapseAll : Texts.expandAll
                        color: Colors.link
                        font.family: Fonts.clear
                        font.pointSize: Math.max(1, Sizes.font.s)
                    }
                }
                FocusIndicator { focusTarget: expandControl }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        keyboard.set(false)
                        selector.toggleAll()
                    }
                }
            }
        }
    }

    InstallerScrollview {
        id: scrollView
        anchors.top: top.bottom
        anchors.topMargin: Sizes.smallMargin
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentWidth: availableWidth
        contentHeight: cards.implicitHeight

        ComponentsLayout {
            id: cards
            width: scrollView.availableWidth - Sizes.scrollbarWidth
            height: implicitHeight
            onFocusAt: (focusItemY, focusItemHeight) => scrollView.reveal(focusItemY, focusItemHeight)
        }
    }
}

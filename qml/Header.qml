import QtQuick
import QtQuick.Controls
import QtQuick.Window
import "Constants"

// The band across the top of the window: the maker's logo, the title and,
// without a system title bar, the window's own buttons and the area that
// drags the window.
Rectangle {
    id: header

    property var window
    property string title: ""
    property string accessibleTitle: ""
    property bool showWindowButtons: true
    property bool closeEnabled: true
    property bool dragAllowed: true
    readonly property alias minimizeButton: minimize
    readonly property alias maximizeButton: maximize
    readonly property alias closeButton: close
    readonly property alias titleText: titleText

    // Where Tab from the close button and Backtab from the minimise button
    // lead (the page's or footer's first and last focus items).
    property var afterClose: function () { return null }
    property var beforeMinimize: function () { return null }

    signal closeRequested()

    function toggleMaximized() {
        if (!window) {
            return
        }
        if (window.visibility !== Window.Windowed) {
            window.showNormal()
        } else {
            window.showMaximized()
        }
    }

    height: Sizes.headerHeight
    color: Colors.header

    KeyboardControl { id: keyboard }

    MouseArea {
        id: dragArea

        property point pressedAt

        anchors.fill: parent
        anchors.topMargin: Sizes.resizeHandleSize
        anchors.leftMargin: Sizes.resizeHandleSize
        anchors.rightMargin: Sizes.resizeHandleSize
        enabled: header.showWindowButtons
        onPressed: (mouse) => { pressedAt = Qt.point(mouse.x, mouse.y) }
        onPositionChanged: {
            if (!header.dragAllowed || !header.window || header.window.visibility !== Window.Windowed) {
                return
            }
            const cursor = mouseHelper.GetPosition()
            header.window.x = cursor.x - pressedAt.x - anchors.leftMargin
            header.window.y = cursor.y - pressedAt.y - anchors.topMargin
        }
        onClicked: keyboard.set(false)
        onDoubleClicked: {
            keyboard.set(false)
            header.toggleMaximized()
        }
    }

    Image {
        id: logo
        anchors.left: parent.left
        anchors.leftMargin: Sizes.smallMargin
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height - 2 * Sizes.minimumMargin
        fillMode: Image.PreserveAspectFit
        source: "qrc:/img/zolva-logo-206x120.png"
    }

    Text {
        id: titleText
        anchors.left: logo.right
        anchors.right: buttons.left
        anchors.leftMargin: Sizes.smallMargin
        anchors.rightMargin: Sizes.smallMargin
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: header.title
        textFormat: Text.PlainText
        maximumLineCount: 2
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.xxxl)
        color: header.window && header.window.active ? Colors.subtext : Colors.disabled(Colors.subtext)
        Accessible.role: Accessible.TitleBar
        Accessible.name: header.accessibleTitle

        HoverHandler { id: titleHover }
        PlainToolTip {
            id: titleTip
            visible: titleText.truncated && titleHover.hovered
            text: header.title
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: Sizes.minimumMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Sizes.minimumMargin
        visible: header.showWindowButtons
        width: visible ? implicitWidth : 0

        InstallerToolButton {
            id: minimize
            iconSource: "qrc:/img/window-minimize-32x32.png"
            Accessible.name: AccessibleNames.minimizeToolButton
            KeyNavigation.tab: maximize
            Keys.onBacktabPressed: (event) => {
                (header.beforeMinimize() || (close.enabled ? close : maximize)).forceActiveFocus()
                event.accepted = true
            }
            callback: function () {
                header.window.stateToRestore = header.window.visibility
                header.window.showMinimized()
            }
        }
        InstallerToolButton {
            id: maximize
            iconSource: header.window && header.window.visibility === Window.Windowed
                        ? "qrc:/img/window-maximize-32x32.png" : "qrc:/img/window-restore-32x32.png"
            Accessible.name: AccessibleNames.maximizeToolButton
            KeyNavigation.backtab: minimize
            // The close button is disabled while an action runs that cannot
            // be rolled back: Tab then goes on as it would from there.
            Keys.onTabPressed: (event) => {
                (close.enabled ? close : (header.afterClose() || minimize)).forceActiveFocus()
                event.accepted = true
            }
            callback: function () { header.toggleMaximized() }
        }
        InstallerToolButton {
            id: close
            iconSource: "qrc:/img/cross-32x32.png"
            Accessible.name: AccessibleNames.closeToolButton
            KeyNavigation.backtab: maximize
            Keys.onTabPressed: (event) => {
                (header.afterClose() || minimize).forceActiveFocus()
                event.accepted = true
            }
            enabled: header.closeEnabled
            callback: function () { header.closeRequested() }

            Rectangle {
                anchors.fill: parent
                visible: !parent.enabled
                color: Colors.disabled(Colors.header)
            }
        }
    }
}

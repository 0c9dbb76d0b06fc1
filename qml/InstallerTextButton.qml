import QtQuick
import "Constants"

// The window's text button: primary (filled) or secondary (outlined), with an
// optional icon at its right and a drop-down caret.
Rectangle {
    id: button

    property string text: ""
    property url iconSourceFile: ""
    property int minWidth: Sizes.buttonDefaultMinWidth
    property bool isSecondaryAction: false
    property var callback
    property int cursorShape: Qt.PointingHandCursor
    property bool isDropDownButton: false
    property bool popupVisible: false
    property bool textIsLeftAligned: false
    readonly property alias focusFrame: focusFrame
    property color colorPrimaryButton: Colors.primaryButton
    property color colorPrimaryButtonHover: Colors.primaryButtonHover
    property color colorSecondaryButtonBorder: Colors.secondaryButtonBorder
    property color colorSecondaryButtonBorderHover: Colors.secondaryButtonBorderHover
    property color colorSecondaryButtonText: Colors.secondaryButtonText
    property color colorSecondaryButtonTextHover: Colors.secondaryButtonTextHover

    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool hasIcon: iconSourceFile.toString() !== ""
    readonly property real caretWidth: isDropDownButton ? caret.width : 0
    readonly property real leftPadding: textIsLeftAligned ? Sizes.minimumMargin : Sizes.smallMargin + caretWidth
    readonly property real rightPadding: (hasIcon ? height : 0) + Sizes.smallMargin + caretWidth

    signal clicked()

    function click() {
        if (callback !== undefined && callback !== null) {
            callback()
        }
        clicked()
    }

    implicitWidth: Math.max(label.implicitWidth + leftPadding + rightPadding, minWidth)
    implicitHeight: Sizes.buttonHeight
    radius: Sizes.elementRadius
    activeFocusOnTab: true
    color: isSecondaryAction ? "transparent"
                             : (!enabled ? Colors.primaryButtonDisabled
                                         : (hovered ? colorPrimaryButtonHover : colorPrimaryButton))
    border.width: 2
    border.color: !enabled ? Colors.secondaryButtonBorderDisabled
                           : (hovered ? colorSecondaryButtonBorderHover : colorSecondaryButtonBorder)

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: {
        keyboard.set(false)
        button.click()
    }

    KeyboardControl { id: keyboard }

    onActiveFocusChanged: if (activeFocus) keyboard.set(true)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            button.click()
            event.accepted = true
        }
    }

    Text {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        x: button.textIsLeftAligned ? button.leftPadding
                                    : button.leftPadding + (button.width - button.leftPadding - button.rightPadding - width) / 2
        text: button.text
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.s)
        font.bold: true
        color: !button.isSecondaryAction ? Colors.primaryButtonText
                                         : (!button.enabled ? Colors.secondaryButtonTextDisabled
                                                            : (button.hovered ? button.colorSecondaryButtonTextHover
                                                                              : button.colorSecondaryButtonText))
    }

    ScaledImage {
        id: icon
        visible: button.hasIcon
        source: button.iconSourceFile
        anchors.right: parent.right
        anchors.rightMargin: (button.height - height) / 2
        anchors.verticalCenter: parent.verticalCenter
    }

    ScaledImage {
        id: caret
        visible: button.isDropDownButton
        source: button.popupVisible ? "qrc:/img/caret-up-white-32x32.png" : "qrc:/img/caret-down-white-32x32.png"
        anchors.right: parent.right
        anchors.rightMargin: Sizes.minimumMargin
        anchors.verticalCenter: parent.verticalCenter
    }

    ButtonFocusIndicator {
        id: focusFrame
        focusTarget: button
        lineColor: label.color
        contentWidth: label.width
        contentHeight: label.height
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: button.hasIcon ? (button.leftPadding - button.rightPadding) / 2 : 0
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: button.cursorShape
        onClicked: {
            keyboard.set(false)
            button.click()
        }
    }
}

import QtQuick
import "Constants"

// A text with links shown word by word from an HtmlTextModel, so that each
// link is a control of its own that takes keyboard focus.
Column {
    id: html

    property var textModel
    property font font
    property var boldParagraphs: []

    signal linkAdded(Item link)
    signal focusAt(int focusItemY, int focusItemHeight)
    signal internalActionRequested()

    function executeLink(url) {
        if (url === "internal_action") {
            internalActionRequested()
        } else if (typeof installerData !== "undefined" && installerData && !installerData.OpenExternalUrl(url)) {
            // The window's warning names a link that cannot be opened.
            const window = html.Window.window
            if (window && typeof window.showGeneralWarning === "function") {
                window.showGeneralWarning(Texts.cannotOpenUrl, url.toString(), true)
            }
        }
    }

    TextMetrics {
        id: space
        font: html.font
        text: " "
    }

    Repeater {
        model: html.textModel

        Flow {
            id: paragraph

            // Role names begin with a capital, which a declared property
            // cannot, so the row is read through the delegate's model.
            readonly property int paragraphIndex: index
            readonly property var words: model.Words

            width: html.width
            spacing: space.advanceWidth

            Repeater {
                model: paragraph.words

                Text {
                    id: token

                    required property var modelData
                    readonly property bool isLink: modelData.Url !== ""

                    text: modelData.UserText
                    font.family: html.font.family
                    font.pointSize: html.font.pointSize > 0 ? html.font.pointSize : Math.max(1, Sizes.font.s)
                    font.bold: html.boldParagraphs.indexOf(paragraph.paragraphIndex) !== -1
                    color: !isLink ? Colors.text : (linkMouse.containsMouse ? Colors.linkHover : Colors.link)
                    activeFocusOnTab: isLink
                    Accessible.role: isLink ? Accessible.Link : Accessible.StaticText
                    Accessible.name: text
                    Accessible.onPressAction: if (isLink) html.executeLink(modelData.Url)

                    Component.onCompleted: if (isLink) html.linkAdded(token)
                    onActiveFocusChanged: if (activeFocus) html.focusAt(paragraph.y + y, height + Sizes.focusIndicatorPadding)
                    Keys.onPressed: (event) => {
                        if (isLink && (event.key === Qt.Key_Enter || event.key === Qt.Key_Return
                                       || event.key === Qt.Key_Space)) {
                            html.executeLink(modelData.Url)
                            event.accepted = true
                        }
                    }

                    FocusIndicator { focusTarget: token; visible: token.isLink && token.activeFocus }

                    MouseArea {
                        id: linkMouse
                        anchors.fill: parent
                        enabled: token.isLink
                        hoverEnabled: true
                        cursorShape: token.isLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: html.executeLink(token.modelData.Url)
                    }
                }
            }
        }
    }
}

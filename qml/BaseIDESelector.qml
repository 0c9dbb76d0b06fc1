import QtQuick
import "Constants"

// One block of the IDE page: a title in the block's colour, an optional
// description and a body file that gets the block's record as its
// `configModel` once it is loaded.
Rectangle {
    id: selector

    property string title: ""
    property string accessibleTitle: ""
    property color titleColor: Colors.text
    property string description: ""
    property string accessibleDescription: ""
    property string bodyFile: ""
    property var selectorData
    readonly property alias body: bodyLoader.item
    readonly property alias titleItem: titleText
    readonly property alias descriptionItem: descriptionText

    // The body reports where its focused control is, so that the page can
    // scroll it into sight.
    signal focusAt(int focusItemY, int focusItemHeight)

    function firstItemInFocusChain() {
        return body && body.firstItemInFocusChain ? body.firstItemInFocusChain() : null
    }

    color: Colors.ideSelectorBackground
    implicitHeight: Sizes.smallMargin + titleText.implicitHeight
                    + (description !== "" ? Sizes.minimumMargin + descriptionText.implicitHeight : 0)
                    + Sizes.smallMargin + bodyLoader.height + Sizes.smallMargin
    height: implicitHeight

    Text {
        id: titleText
        x: Sizes.smallMargin
        y: Sizes.smallMargin
        width: selector.width - 2 * Sizes.smallMargin
        text: selector.title
        Accessible.name: selector.accessibleTitle
        wrapMode: Text.WordWrap
        color: selector.titleColor
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.xxl)
    }
    ArbitraryHtmlText {
        id: descriptionText
        anchors.top: titleText.bottom
        anchors.topMargin: Sizes.minimumMargin
        x: Sizes.smallMargin
        width: selector.width - 2 * Sizes.smallMargin
        visible: selector.description !== ""
        htmlText: selector.description
        Accessible.name: selector.accessibleDescription
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }
    Loader {
        id: bodyLoader
        x: Sizes.smallMargin
        y: (selector.description !== "" ? descriptionText.y + descriptionText.height : titleText.y + titleText.height)
           + Sizes.smallMargin
        width: selector.width - 2 * Sizes.smallMargin
        height: item ? item.implicitHeight : 0
        source: selector.bodyFile
        onLoaded: item.configModel = selector.selectorData
    }
    Connections {
        target: bodyLoader.item
        ignoreUnknownSignals: true
        function onFocusAt(focusItemY, focusItemHeight) {
            selector.focusAt(bodyLoader.y + focusItemY, focusItemHeight)
        }
    }
}

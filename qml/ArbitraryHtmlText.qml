import QtQuick
import "Constants"

// Rich text whose links open through the installer, which decides what may
// be opened.
Text {
    id: text

    property string htmlText: ""

    textFormat: Text.RichText
    wrapMode: Text.WordWrap
    color: Colors.text
    text: "<style>a:link { color: %1; text-decoration: none; }</style>%2".arg(Colors.link).arg(htmlText)
    onLinkActivated: (link) => {
        if (typeof installerData !== "undefined" && installerData) {
            installerData.OpenExternalUrl(link)
        }
    }

    HoverHandler {
        cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}

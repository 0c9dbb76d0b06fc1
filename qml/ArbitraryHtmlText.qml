import QtQuick
import "Constants"

// Rich text whose links open through the installer, which decides what may
// be opened; a link that cannot be opened is named in a warning. A text
// with links takes the keyboard: Tab and Shift+Tab go from link to link (the
// one that has the keyboard is underlined) and on past the first or the
// last, Enter or Space opens it. Entered backwards, from the control after
// it, the text starts at its last link.
Text {
    id: text

    property string htmlText: ""
    // The addresses of the text's links, in reading order.
    readonly property var links: {
        const found = []
        const pattern = /<a\s[^>]*href\s*=\s*("([^"]*)"|'([^']*)')/gi
        let match
        while ((match = pattern.exec(htmlText)) !== null) {
            found.push(match[2] !== undefined ? match[2] : match[3])
        }
        return found
    }
    // The link that has the keyboard; -1 while the text has no focus.
    property int currentLink: -1
    // The control that had the keyboard before this text.
    property Item focusBefore: null

    function enteredBackwards() {
        return focusBefore !== null && focusBefore === text.nextItemInFocusChain(true)
    }

    // Sends a link to the installer; when it cannot be opened, the window's
    // warning names it.
    function openLink(link) {
        if (typeof installerData === "undefined" || !installerData) {
            return
        }
        if (!installerData.OpenExternalUrl(link)) {
            const window = text.Window.window
            if (window && typeof window.showGeneralWarning === "function") {
                window.showGeneralWarning(Texts.cannotOpenUrl, link.toString(), true)
            }
        }
    }
    // The text with the link that has the keyboard underlined.
    function marked(html, index) {
        if (index < 0) {
            return html
        }
        let seen = -1
        return html.replace(/<a\s/gi, (opening) => {
            seen += 1
            return seen === index ? "<a style=\"text-decoration: underline\" " : opening
        })
    }

    textFormat: Text.RichText
    wrapMode: Text.WordWrap
    color: Colors.text
    text: "<style>a:link { color: %1; text-decoration: none; }</style>%2"
              .arg(Colors.link).arg(marked(htmlText, currentLink))
    activeFocusOnTab: links.length > 0
    onLinkActivated: (link) => openLink(link)
    onActiveFocusChanged: currentLink = activeFocus && links.length > 0 ? (enteredBackwards() ? links.length - 1 : 0)
                                                                          : -1
    onLinksChanged: if (currentLink >= links.length) currentLink = links.length - 1

    Keys.onTabPressed: (event) => {
        event.accepted = currentLink + 1 < links.length
        if (event.accepted) {
            currentLink += 1
        }
    }
    Keys.onBacktabPressed: (event) => {
        event.accepted = currentLink > 0
        if (event.accepted) {
            currentLink -= 1
        }
    }
    Keys.onPressed: (event) => {
        if (currentLink >= 0 && (event.key === Qt.Key_Enter || event.key === Qt.Key_Return
                                 || event.key === Qt.Key_Space)) {
            openLink(links[currentLink])
            event.accepted = true
        }
    }

    FocusIndicator { focusTarget: text }

    Connections {
        target: text.Window.window
        enabled: text.links.length > 0
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const item = text.Window.window ? text.Window.window.activeFocusItem : null
            if (item !== text) {
                text.focusBefore = item
            }
        }
    }

    HoverHandler {
        cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}

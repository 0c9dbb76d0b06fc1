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
    // A link of the text: the anchor's start up to its address, and the
    // address as written between its quotes.
    readonly property var linkPattern: /(<a\s(?:[^>]*?\s)?)href\s*=\s*("([^"]*)"|'([^']*)')/gi
    // The addresses of the text's links, in reading order, with their
    // character references decoded ("&amp;" is "&") and percent-encoding
    // left as written. The shown text names each link by its place here, so
    // a click and the keyboard open the same address.
    readonly property var links: {
        const found = []
        const pattern = new RegExp(linkPattern)
        let match
        while ((match = pattern.exec(htmlText)) !== null) {
            found.push(decodedAttribute(match[3] !== undefined ? match[3] : match[4]))
        }
        return found
    }
    // The link that has the keyboard; -1 while the text has no focus.
    property int currentLink: -1
    // The control that had the keyboard before this text.
    property Item focusBefore: null
    readonly property string linkMark: "#link-"

    function enteredBackwards() {
        return focusBefore !== null && focusBefore === text.nextItemInFocusChain(true)
    }

    // An attribute's value with its character references decoded: numeric
    // ones and the named ones an address may hold; any other stays as
    // written.
    function decodedAttribute(value) {
        const named = { amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'", nbsp: "\u00a0" }
        return value.replace(/&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);/g, (reference, name) => {
            if (name[0] !== "#") {
                return named[name] !== undefined ? named[name] : reference
            }
            const code = name[1] === "x" || name[1] === "X" ? parseInt(name.substring(2), 16)
                                                            : parseInt(name.substring(1), 10)
            return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : reference
        })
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
    // The address of an activated link: a link of this text by its place,
    // any other as it is.
    function addressOf(activated) {
        if (activated.startsWith(linkMark)) {
            const index = Number(activated.substring(linkMark.length))
            if (Number.isInteger(index) && index >= 0 && index < links.length) {
                return links[index]
            }
        }
        return activated
    }
    // The text as shown: each link named by its place, the one that has the
    // keyboard underlined.
    function marked(html, index) {
        let seen = -1
        return html.replace(new RegExp(linkPattern), (match, opening) => {
            seen += 1
            const style = seen === index ? "<a style=\"text-decoration: underline\" " + opening.substring(3) : opening
            return style + "href=\"" + linkMark + seen + "\""
        })
    }

    textFormat: Text.RichText
    wrapMode: Text.WordWrap
    color: Colors.text
    text: "<style>a:link { color: %1; text-decoration: none; }</style>%2"
              .arg(Colors.link).arg(marked(htmlText, currentLink))
    activeFocusOnTab: links.length > 0
    onLinkActivated: (link) => openLink(addressOf(link))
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

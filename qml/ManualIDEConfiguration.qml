import QtQuick
import QtQuick.Controls
import "Constants"

// The body of a block whose IDE the user points to: a folder of the user's
// own, the package's own IDE when it brings one, or no integration. Every
// choice goes to the installer at once; the buttons follow its state.
Item {
    id: body

    // useCustomTitle, useCustomDescription, skipTitle, skipDescription,
    // useEmbeddedTitle and useEmbeddedDescription (empty or absent: no
    // embedded choice), getter / setter of the path, sourceGetter /
    // sourceSetter, customSource, embeddedSource, noneSource,
    // customPathErrorGetter, and the accessible variants of the titles.
    property var configModel
    readonly property int source: configModel ? configModel.sourceGetter() : -1
    readonly property bool customChosen: configModel ? source === configModel.customSource : false
    readonly property string embeddedTitle: configModel && configModel.useEmbeddedTitle ? configModel.useEmbeddedTitle : ""
    readonly property string customPathError: configModel ? configModel.customPathErrorGetter() : ""
    readonly property alias customButton: customButton
    readonly property alias pathField: pathField
    readonly property alias pathError: pathError
    readonly property alias embeddedButton: embeddedButton
    readonly property alias skipButton: skipButton

    signal focusAt(int focusItemY, int focusItemHeight)

    // The path as the user knows it: a file URL shows as its local path
    // ("file:///opt/eclipse" is "/opt/eclipse"); anything else as it is.
    function displayedPath(path) {
        const text = path ? String(path) : ""
        if (!text.startsWith("file:")) {
            return text
        }
        let rest = text.substring("file:".length)
        if (rest.startsWith("///")) {
            rest = rest.substring(2)
        }
        if (/^\/[A-Za-z]:\//.test(rest)) {
            rest = rest.substring(1)
        }
        try {
            return decodeURIComponent(rest)
        } catch (e) {
            return rest
        }
    }
    function choose(value) {
        configModel.sourceSetter(value)
    }
    function firstItemInFocusChain() {
        return customButton
    }
    function reportFocus(item) {
        const point = item.mapToItem(body, 0, 0)
        body.focusAt(point.y, item.height + Sizes.focusIndicatorPadding)
    }

    implicitHeight: column.implicitHeight

    // A click beside the controls ends the path editing.
    MouseArea {
        anchors.fill: parent
        onClicked: body.forceActiveFocus()
    }

    component Description: ArbitraryHtmlText {
        width: column.width - x
        x: Sizes.smallMargin + Sizes.minimumMargin
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }

    Column {
        id: column
        width: parent.width
        spacing: Sizes.minimumMargin

        InstallerCheckBox {
            id: customButton
            radioButtonStyle: true
            labelText: body.configModel ? body.configModel.useCustomTitle : ""
            Accessible.name: body.configModel ? body.configModel.accessibleUseCustomTitle || labelText : ""
            checked: body.customChosen
            onClicked: body.choose(body.configModel.customSource)
            onActiveFocusChanged: if (activeFocus) body.reportFocus(customButton)
        }
        Description {
            htmlText: body.configModel ? body.configModel.useCustomDescription : ""
            visible: htmlText !== ""
        }
        // The platforms the window is built for have no system folder
        // dialog in use, so the path is typed in.
        TextField {
            id: pathField
            x: Sizes.smallMargin + Sizes.minimumMargin
            width: Math.min(column.width - x, Sizes.componentPaneMinWidth)
            text: body.displayedPath(body.configModel ? body.configModel.getter() : "")
            enabled: body.customChosen
            readOnly: !body.customChosen
            color: enabled ? Colors.text : Colors.subtext
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.s)
            selectByMouse: true
            Accessible.name: body.configModel ? body.configModel.useCustomTitle : ""
            onEditingFinished: {
                if (body.customChosen && text !== body.displayedPath(body.configModel.getter())) {
                    body.configModel.setter(text)
                }
            }
            onActiveFocusChanged: if (activeFocus) body.reportFocus(pathField)
        }
        Text {
            id: pathError
            x: pathField.x
            width: column.width - x
            visible: body.customChosen && body.customPathError !== ""
            text: body.customPathError
            wrapMode: Text.WordWrap
            color: Colors.warning
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
        InstallerCheckBox {
            id: embeddedButton
            visible: body.embeddedTitle !== ""
            radioButtonStyle: true
            labelText: body.embeddedTitle
            Accessible.name: body.configModel ? body.configModel.accessibleUseEmbeddedTitle || labelText : ""
            checked: body.configModel ? body.source === body.configModel.embeddedSource : false
            onClicked: body.choose(body.configModel.embeddedSource)
            onActiveFocusChanged: if (activeFocus) body.reportFocus(embeddedButton)
        }
        Description {
            htmlText: body.configModel && body.configModel.useEmbeddedDescription ? body.configModel.useEmbeddedDescription : ""
            visible: embeddedButton.visible && htmlText !== ""
        }
        InstallerCheckBox {
            id: skipButton
            radioButtonStyle: true
            labelText: body.configModel ? body.configModel.skipTitle : ""
            Accessible.name: body.configModel ? body.configModel.accessibleSkipTitle || labelText : ""
            checked: body.configModel ? body.source === body.configModel.noneSource : false
            onClicked: body.choose(body.configModel.noneSource)
            onActiveFocusChanged: if (activeFocus) body.reportFocus(skipButton)
        }
        Description {
            htmlText: body.configModel ? body.configModel.skipDescription : ""
            visible: htmlText !== ""
        }
    }
}

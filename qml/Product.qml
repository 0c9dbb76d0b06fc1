import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The card of one installed product: icon, name, installed version (a
// choice when several are installed), links, description and folder, and
// at the right Get Started, the product actions and, when the update check
// found one, the update, which opens a view of its own in the card.
Rectangle {
    id: card

    property var productData: null
    property var productLinks: []
    property var installedVersions: []
    property var availableUpdate: null
    property bool isNew: false
    property bool actionsPopupUp: false
    property int actionsPopupSpace: 0

    readonly property bool updateViewShown: updateView.visible
    readonly property bool offline: installerData.IsOfflineMode()
    readonly property string installLocation: productData ? installerData.GetInstallLocation(productData) : ""
    readonly property var linkTokens: {
        const links = []
        for (let i = 0; productLinks && i < productLinks.length; ++i) {
            if (productLinks[i] && productLinks[i].Url !== "") {
                links.push(productLinks[i])
            }
        }
        return links
    }
    readonly property var actionEntries: {
        const entries = [{ Action: InstallMode.Modify, Text: Texts.actions.addRemove,
                           AccessibleName: AccessibleNames.actions.addRemove }]
        if (!offline) {
            entries.push({ Action: InstallMode.Download, Text: Texts.actions.downloadPackage,
                           AccessibleName: AccessibleNames.actions.downloadPackage })
        }
        entries.push({ Action: InstallMode.Repair, Text: Texts.actions.repair,
                       AccessibleName: AccessibleNames.actions.repair })
        entries.push({ Action: InstallMode.Remove, Text: Texts.actions.uninstall,
                       AccessibleName: AccessibleNames.actions.uninstall })
        return entries
    }
    readonly property real buttonWidth: Math.max(getStarted.visible ? getStarted.implicitWidth : 0,
                                                 actions.implicitWidth,
                                                 updateButton.visible ? updateButton.implicitWidth : 0)

    readonly property alias nameText: nameText
    readonly property alias versionText: versionText
    readonly property alias versionSelector: versionSelector
    readonly property alias links: linkRepeater
    readonly property alias descriptionText: descriptionText
    readonly property alias locationLink: locationLink
    readonly property alias copyButton: copyButton
    readonly property alias newBadge: newBadge
    readonly property alias getStartedButton: getStarted
    readonly property alias actionsSelector: actions
    readonly property alias updateButton: updateButton
    readonly property alias updateView: updateView
    readonly property alias installUpdateButton: installUpdate
    readonly property alias cancelUpdateButton: cancelUpdate
    readonly property alias icon: icon

    signal updateRequested()
    signal versionSelected(string version)
    signal actionRequested(var actionInfo)
    signal focusAt(int focusItemY, int focusItemHeight)

    function keyboardControlled() {
        return typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl === true
    }
    function firstFocusItem() {
        if (versionSelector.visible) {
            return versionSelector
        }
        return linkRepeater.count > 0 ? linkRepeater.itemAt(0) : null
    }
    function lastFocusItem() {
        return updateButton.visible ? updateButton : actions
    }
    function reportFocus(item) {
        const position = item.mapToItem(card, 0, 0)
        focusAt(card.y + position.y, item.height)
    }
    function openUpdateView() {
        updateView.visible = true
        if (keyboardControlled()) {
            installUpdate.forceActiveFocus()
        }
    }
    function closeUpdateView() {
        updateView.visible = false
        if (keyboardControlled()) {
            updateButton.forceActiveFocus()
        }
    }

    implicitHeight: (updateView.visible ? updateView.implicitHeight
                                        : Math.max(icon.height, mainColumn.implicitHeight, buttons.implicitHeight))
                    + 2 * Sizes.minimumMargin
    color: Colors.body
    border.width: 1
    border.color: availableUpdate ? Colors.updateProduct : Colors.border

    ScaledImage {
        id: icon

        readonly property bool ownIcon: card.productData !== null && card.productData.GetIcon() !== ""
        readonly property real naturalWidth: sourceSize.width * 100 / scaleFactor
        readonly property real naturalHeight: sourceSize.height * 100 / scaleFactor

        x: Sizes.minimumMargin
        y: Sizes.minimumMargin
        visible: !updateView.visible
        source: ownIcon ? card.productData.GetIcon() : "qrc:/img/app-icon/common-128x128.png"
        scaleFactor: ownIcon && card.productData.GetIconScaleFactor() > 0 ? card.productData.GetIconScaleFactor()
                                                                         : Sizes.imageScaleFactor
        // A wide picture is narrowed to the card's icon width, keeping its proportions.
        width: Math.min(naturalWidth, Sizes.productIconMaxWidth)
        height: naturalWidth > 0 ? naturalHeight * width / naturalWidth : 0
    }

    Column {
        id: mainColumn
        visible: !updateView.visible
        anchors.left: icon.right
        anchors.leftMargin: Sizes.smallMargin
        anchors.right: buttons.left
        anchors.rightMargin: Sizes.smallMargin
        y: Sizes.minimumMargin
        spacing: Sizes.minimumMargin / 2

        Row {
            spacing: Sizes.minimumMargin
            width: parent.width
            Text {
                id: nameText
                width: Math.min(implicitWidth, parent.width - (newBadge.visible ? newBadge.width + parent.spacing : 0))
                text: card.productData ? card.productData.GetName() : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xl)
                font.bold: true
            }
            Rectangle {
                id: newBadge
                visible: card.isNew
                anchors.verticalCenter: nameText.verticalCenter
                width: badgeText.implicitWidth + Sizes.minimumMargin
                height: badgeText.implicitHeight + Sizes.minimumMargin / 2
                color: Colors.newProduct
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: Texts.newProduct
                    Accessible.name: AccessibleNames.newProduct
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
        }

        Flow {
            width: parent.width
            spacing: Sizes.minimumMargin

            Text {
                id: versionText
                visible: card.installedVersions.length <= 1
                height: versionSelector.visible ? versionSelector.height : implicitHeight
                verticalAlignment: Text.AlignVCenter
                text: card.productData ? card.productData.GetVersion() : ""
                textFormat: Text.PlainText
                color: Colors.subtext
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
            }
            InstallerCustomCombobox {
                id: versionSelector
                visible: card.installedVersions.length > 1
                model: card.installedVersions
                selectedItem: card.productData ? card.productData.GetVersion() : ""
                accessibleHeader: AccessibleNames.selectProductVersion
                onActivated: (index) => card.versionSelected(model[index])
                onActiveFocusChanged: {
                    if (activeFocus) {
                        versionKeyboard.set(true)
                        card.reportFocus(versionSelector)
                    }
                }
                KeyboardControl { id: versionKeyboard }
            }
            Repeater {
                id: linkRepeater
                model: card.linkTokens
                Text {
                    id: link
                    required property var modelData
                    height: versionSelector.visible ? versionSelector.height : implicitHeight
                    verticalAlignment: Text.AlignVCenter
                    text: modelData.UserText
                    color: linkMouse.containsMouse ? Colors.linkHover : Colors.link
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.s)
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Link
                    Accessible.name: modelData.UserText
                    Accessible.onPressAction: link.activate()
                    function activate() {
                        card.actionRequested({ Action: "OpenLink", Url: modelData.Url })
                    }
                    onActiveFocusChanged: {
                        if (activeFocus) {
                            linkKeyboard.set(true)
                            card.reportFocus(link)
                        }
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                            link.activate()
                            event.accepted = true
                        }
                    }
                    KeyboardControl { id: linkKeyboard }
                    FocusIndicator { focusTarget: link }
                    MouseArea {
                        id: linkMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            linkKeyboard.set(false)
                            link.activate()
                        }
                    }
                }
            }
        }

        Text {
            id: descriptionText
            width: parent.width
            visible: text !== ""
            text: card.productData ? card.productData.GetDescription() : ""
            horizontalAlignment: Text.AlignJustify
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Colors.text
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }

        Row {
            spacing: Sizes.minimumMargin / 2
            width: parent.width
            Text {
                id: locationCaption
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.installationLocation + " "
                Accessible.name: AccessibleNames.installationLocation
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xs)
            }
            Text {
                id: locationLink
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - locationCaption.width - copyButton.width - 2 * parent.spacing)
                text: card.installLocation
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: locationMouse.containsMouse ? Colors.linkHover : Colors.link
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.xs)
                activeFocusOnTab: text !== ""
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: installerData.OpenInstallLocation(card.productData)
                onActiveFocusChanged: if (activeFocus) card.reportFocus(locationLink)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                        installerData.OpenInstallLocation(card.productData)
                        event.accepted = true
                    }
                }
                FocusIndicator { focusTarget: locationLink }
                MouseArea {
                    id: locationMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: installerData.OpenInstallLocation(card.productData)
                }
            }
            InstallerToolButton {
                id: copyButton
                anchors.verticalCenter: parent.verticalCenter
                visible: card.installLocation !== ""
                iconSource: "qrc:/img/copy-Regular-48x48.png"
                Accessible.name: AccessibleNames.copyPath
                callback: function () { installerData.CopyToClipboard(card.installLocation) }
                onActiveFocusChanged: if (activeFocus) card.reportFocus(copyButton)
                HoverHandler { id: copyHover }
                ToolTip.visible: copyHover.hovered
                ToolTip.text: Texts.copyPath
            }
        }
    }

    Column {
        id: buttons
        visible: !updateView.visible
        anchors.right: parent.right
        anchors.rightMargin: Sizes.minimumMargin
        y: Sizes.minimumMargin
        width: card.buttonWidth
        spacing: Sizes.minimumMargin

        InstallerTextButton {
            id: getStarted
            visible: card.productData !== null && installerData.HasInfoLink(card.productData)
            width: card.buttonWidth
            text: Texts.getStartedButton
            Accessible.name: AccessibleNames.getStartedButton
            onActiveFocusChanged: if (activeFocus) card.reportFocus(getStarted)
            callback: function () {
                card.actionRequested({ Action: "OpenLink", Text: Texts.getStartedButton,
                                       AccessibleName: AccessibleNames.getStartedButton, Visibility: true })
            }
        }
        InstallerCustomCombobox {
            id: actions
            isDropDownButton: true
            width: card.buttonWidth
            dynamicWidth: card.buttonWidth
            header: Texts.actions.modify
            accessibleHeader: AccessibleNames.actions.modify
            model: card.actionEntries
            // A product action loads the product's packages and sets the
            // mode: not while a run is going.
            enabled: !installerData.RunActive
            actionsPopupUp: card.actionsPopupUp
            actionsPopupSpace: card.actionsPopupSpace
            function display(item) {
                return item ? item.Text : ""
            }
            onActivated: (index) => card.actionRequested(card.actionEntries[index])
            onActiveFocusChanged: if (activeFocus) card.reportFocus(actions)
        }
        InstallerTextButton {
            id: updateButton
            visible: card.availableUpdate !== null && card.availableUpdate !== undefined
            width: card.buttonWidth
            text: Texts.updateAvailable
            Accessible.name: AccessibleNames.updateAvailable
            enabled: !installerData.RunActive
            colorPrimaryButton: Colors.mediumSeaGreen
            colorPrimaryButtonHover: Colors.darkCyan
            colorSecondaryButtonBorder: Colors.mediumSeaGreen
            colorSecondaryButtonBorderHover: Colors.darkCyan
            onActiveFocusChanged: if (activeFocus) card.reportFocus(updateButton)
            callback: function () { card.openUpdateView() }
        }
    }

    // The available update, in place of the card's content while shown.
    Item {
        id: updateView
        visible: false
        x: Sizes.minimumMargin
        y: Sizes.minimumMargin
        width: card.width - 2 * Sizes.minimumMargin
        implicitHeight: Math.max(updateIcon.height, updateColumn.implicitHeight)

        ScaledImage {
            id: updateIcon
            source: icon.source
            scaleFactor: icon.scaleFactor
            width: icon.width
            height: icon.height
        }
        Column {
            id: updateColumn
            anchors.left: updateIcon.right
            anchors.leftMargin: Sizes.smallMargin
            anchors.right: parent.right
            spacing: Sizes.minimumMargin / 2

            ArbitraryHtmlText {
                width: parent.width
                htmlText: Texts.updateLinkMessage
                color: Colors.updateProduct
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.s)
                Accessible.name: AccessibleNames.updateLinkMessage
            }
            Text {
                width: parent.width
                text: card.availableUpdate ? card.availableUpdate.GetName() : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xl)
                font.bold: true
            }
            Text {
                objectName: "updateVersion"
                text: card.availableUpdate ? card.availableUpdate.GetVersion() : ""
                textFormat: Text.PlainText
                color: Colors.subtext
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: card.availableUpdate ? card.availableUpdate.GetDescription() : ""
                wrapMode: Text.Wrap
                color: Colors.text
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.xs)
            }
            Row {
                spacing: Sizes.minimumMargin
                InstallerTextButton {
                    id: installUpdate
                    text: Texts.installButton
                    Accessible.name: AccessibleNames.installButton
                    enabled: !installerData.RunActive
                    KeyNavigation.tab: cancelUpdate
                    callback: function () { card.updateRequested() }
                }
                InstallerTextButton {
                    id: cancelUpdate
                    text: Texts.cancelButton
                    Accessible.name: AccessibleNames.cancelButton
                    isSecondaryAction: true
                    KeyNavigation.tab: installUpdate
                    callback: function () { card.closeUpdateView() }
                }
            }
        }
    }
}

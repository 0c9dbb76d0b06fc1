import QtQuick
import "Constants"

// The welcome page's choice: accept the licence, then install what is
// recommended or choose the components; or make an offline package, which
// needs no licence.
Item {
    id: selection

    readonly property alias licenceBox: licenceBox
    readonly property alias licenceLink: licenceLink
    readonly property alias continueButton: continueButton
    readonly property alias customizeButton: customizeButton
    readonly property alias downloadOnlyLink: downloadOnlyLink
    readonly property real buttonWidth: Math.max(Sizes.buttonDefaultMinWidth, continueButton.implicitWidth,
                                                 customizeButton.implicitWidth)
    // A licence that cannot be read cannot be accepted.
    readonly property bool eulaAccepted: installerData.EulaAccepted && installerData.EULAProvided
    readonly property bool offline: installerData.IsOfflineMode()
    // Each choice sets the installer's mode: not while a run is going.
    readonly property bool choicesOpen: !installerData.RunActive

    signal eulaRequested()
    signal recommendedInstallationRequested()
    signal customInstallationRequested()
    signal downloadOnlyRequested()

    function boxMinimumWidth(title, subtitle) {
        return Sizes.installationModeHMargin + Math.max(title.implicitWidth, subtitle.implicitWidth)
                + Sizes.smallMargin + buttonWidth + Sizes.installationModeHMargin
    }
    function flipLicence() {
        installerData.EulaAccepted = !installerData.EulaAccepted
    }
    function requestDownloadOnly() {
        if (choicesOpen && installerExecutor.AcquireUserActionLock("DownloadOnly")) {
            downloadOnlyRequested()
        }
    }

    FocusChain { id: focusChain }

    implicitWidth: 2 * Sizes.smallMargin + Math.max(caption.implicitWidth,
                                                    boxMinimumWidth(recommendedTitle, recommendedSubtitle),
                                                    boxMinimumWidth(customTitle, customSubtitle),
                                                    downloadOnlyLink.visible ? downloadOnlyLink.implicitWidth : 0)
    implicitHeight: content.implicitHeight

    onEulaAcceptedChanged: {
        if (eulaAccepted && licenceBox.activeFocus && typeof mainWindow !== "undefined" && mainWindow
                && mainWindow.keyboardControl) {
            continueButton.forceActiveFocus()
        }
    }

    Column {
        id: content
        x: Sizes.smallMargin
        width: parent.width - 2 * Sizes.smallMargin
        spacing: Sizes.minimumMargin

        Text {
            id: caption
            text: Texts.selectMode
            Accessible.name: AccessibleNames.selectMode
            color: Colors.text
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.m)
            font.bold: true
        }

        Row {
            spacing: 0

            InstallerCheckBox {
                id: licenceBox
                anchors.verticalCenter: parent.verticalCenter
                checked: selection.eulaAccepted
                enabled: installerData.EULAProvided
                Accessible.name: AccessibleNames.iAcceptThe + " " + AccessibleNames.licenseAgreement
                KeyNavigation.tab: licenceLink
                onClicked: selection.flipLicence()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: Sizes.minimumMargin
                text: Texts.iAcceptThe + " "
                Accessible.name: AccessibleNames.iAcceptThe
                color: Colors.text
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
            }
            Text {
                id: licenceLink
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.licenseAgreement
                color: licenceMouse.containsMouse ? Colors.linkHover : Colors.link
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
                activeFocusOnTab: true
                Accessible.role: Accessible.Link
                Accessible.name: AccessibleNames.licenseAgreement
                Accessible.onPressAction: selection.eulaRequested()
                KeyNavigation.tab: focusChain.firstOf(null, continueButton) || focusChain.firstOf(null, customizeButton)
                                   || focusChain.firstOf(null, downloadOnlyLink)
                onActiveFocusChanged: if (activeFocus) linkKeyboard.set(true)
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                        selection.eulaRequested()
                        event.accepted = true
                    }
                }
                KeyboardControl { id: linkKeyboard }
                FocusIndicator { focusTarget: licenceLink }
                MouseArea {
                    id: licenceMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        linkKeyboard.set(false)
                        selection.eulaRequested()
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: Math.max(recommendedTexts.implicitHeight, continueButton.height) + 2 * Sizes.smallMargin
            color: Colors.header

            Column {
                id: recommendedTexts
                x: Sizes.installationModeHMargin
                anchors.verticalCenter: parent.verticalCenter
                width: continueButton.x - x - Sizes.smallMargin
                Text {
                    id: recommendedTitle
                    width: Math.min(implicitWidth, parent.width)
                    text: Texts.recommendedInstallation
                    Accessible.name: AccessibleNames.recommendedInstallation
                    wrapMode: Text.Wrap
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.m)
                    font.bold: true
                }
                Text {
                    id: recommendedSubtitle
                    width: Math.min(implicitWidth, parent.width)
                    text: Texts.recommendedInstallationSubtext
                    Accessible.name: AccessibleNames.recommendedInstallationSubtext
                    wrapMode: Text.Wrap
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
            InstallerTextButton {
                id: continueButton
                anchors.right: parent.right
                anchors.rightMargin: Sizes.installationModeHMargin
                anchors.verticalCenter: parent.verticalCenter
                width: selection.buttonWidth
                text: Texts.continueButton
                Accessible.name: AccessibleNames.continueButton
                enabled: selection.eulaAccepted && selection.choicesOpen
                KeyNavigation.tab: focusChain.firstOf(null, customizeButton) || focusChain.firstOf(null, downloadOnlyLink)
                callback: function () {
                    if (installerExecutor.AcquireUserActionLock("RecommendedInstall")) {
                        selection.recommendedInstallationRequested()
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: Math.max(customTexts.implicitHeight, customizeButton.height) + 2 * Sizes.smallMargin
            color: "transparent"
            border.width: 1
            border.color: Colors.separator

            Column {
                id: customTexts
                x: Sizes.installationModeHMargin
                anchors.verticalCenter: parent.verticalCenter
                width: customizeButton.x - x - Sizes.smallMargin
                Text {
                    id: customTitle
                    width: Math.min(implicitWidth, parent.width)
                    text: Texts.customInstallation
                    Accessible.name: AccessibleNames.customInstallation
                    wrapMode: Text.Wrap
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.m)
                    font.bold: true
                }
                Text {
                    id: customSubtitle
                    width: Math.min(implicitWidth, parent.width)
                    text: Texts.customInstallationSubtext
                    Accessible.name: AccessibleNames.customInstallationSubtext
                    wrapMode: Text.Wrap
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
            InstallerTextButton {
                id: customizeButton
                anchors.right: parent.right
                anchors.rightMargin: Sizes.installationModeHMargin
                anchors.verticalCenter: parent.verticalCenter
                width: selection.buttonWidth
                text: Texts.customizeButton
                Accessible.name: AccessibleNames.customizeButton
                isSecondaryAction: true
                enabled: selection.eulaAccepted && selection.choicesOpen
                KeyNavigation.tab: focusChain.firstOf(null, downloadOnlyLink)
                callback: function () {
                    if (installerExecutor.AcquireUserActionLock("CustomInstall")) {
                        selection.customInstallationRequested()
                    }
                }
            }
        }

        Text {
            id: downloadOnlyLink
            visible: !selection.offline
            enabled: selection.choicesOpen
            text: installerData.HasVisibleComponents() ? Texts.downloadOnly : Texts.downloadOnlyNoCustomize
            color: downloadMouse.containsMouse ? Colors.linkHover : Colors.link
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.s)
            activeFocusOnTab: visible
            Accessible.role: Accessible.Link
            Accessible.name: AccessibleNames.downloadOnly
            Accessible.onPressAction: {
                downloadKeyboard.set(false)
                selection.requestDownloadOnly()
            }
            onActiveFocusChanged: if (activeFocus) downloadKeyboard.set(true)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                    selection.requestDownloadOnly()
                    event.accepted = true
                }
            }
            KeyboardControl { id: downloadKeyboard }
            FocusIndicator { focusTarget: downloadOnlyLink }
            MouseArea {
                id: downloadMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    downloadKeyboard.set(false)
                    selection.requestDownloadOnly()
                }
            }
        }
    }
}

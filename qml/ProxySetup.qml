import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The page shown when the installer could not reach the network: the
// system proxy, no proxy, or a proxy of the user's own with an optional
// login. The footer applies the choice and tries again.
ContentBase {
    id: page

    // Follows the installer's mode until the user picks a choice.
    property int selection: installerData.ProxyMode
    property bool authenticate: false
    readonly property bool custom: selection === ProxyConfiguration.CustomProxy
    readonly property alias systemButton: systemButton
    readonly property alias noProxyButton: noProxyButton
    readonly property alias customButton: customButton
    readonly property alias serverField: serverField
    readonly property alias portField: portField
    readonly property alias portHint: portHint
    // A port is a number from 1 to 65535; what the field holds otherwise is
    // shown as wrong rather than cut short behind the user's back.
    readonly property bool portValid: /^[0-9]{1,5}$/.test(portField.text) && parseInt(portField.text) >= 1
                                      && parseInt(portField.text) <= 65535
    // Whether the footer may try the settings: not with a port out of range
    // (the installer would try without it and claim it used these settings).
    readonly property bool forwardAllowed: !custom || portValid
    readonly property alias authenticationBox: authenticationBox
    readonly property alias loginField: loginField
    readonly property alias passwordField: passwordField
    // A retry from this page failed too: what the installer found, shown
    // with what to try next in place of the first failure's lines.
    property bool retryFailed: false
    property string retryFailureReason: ""
    readonly property alias warningLine: warningLine
    readonly property alias suggestionLine: suggestionLine

    function choose(value) {
        selection = value
    }
    function init() {
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl) {
            systemButton.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return systemButton
    }
    function lastItemInFocusChain() {
        if (!custom) {
            return customButton
        }
        return authenticate ? passwordField : authenticationBox
    }

    objectName: "ProxySetup"

    Connections {
        target: installerData
        function onConnectionFailed(reason) {
            page.retryFailureReason = reason
            page.retryFailed = true
        }
    }

    // What the page writes to the installer; while a condition does not
    // hold, the property keeps (or gets back) the value it had before.
    Binding {
        target: installerData
        property: "ProxyServer"
        value: serverField.text
        when: page.custom
        delayed: true
        restoreMode: Binding.RestoreValue
    }
    Binding {
        target: installerData
        property: "ProxyPort"
        value: page.portValid ? parseInt(portField.text) : 0
        when: page.custom
        delayed: true
        restoreMode: Binding.RestoreValue
    }
    Binding {
        target: installerData
        property: "ProxyLogin"
        value: loginField.text
        when: page.custom && page.authenticate
        delayed: true
        restoreMode: Binding.RestoreValue
    }
    Binding {
        target: installerData
        property: "ProxyPassword"
        value: passwordField.text
        when: page.custom && page.authenticate
        delayed: true
        restoreMode: Binding.RestoreValue
    }

    component Choice: InstallerCheckBox {
        id: choice
        property int value
        radioButtonStyle: true
        checked: page.selection === value
        onClicked: page.choose(value)
        onCheckedChanged: if (checked) installerData.ProxyMode = value
    }
    component Caption: Text {
        property bool active: true
        color: active ? Colors.text : Colors.subtext
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
    }
    component Field: TextField {
        width: Sizes.componentPaneMinWidth / 2
        color: enabled ? Colors.text : Colors.subtext
        font.family: Fonts.clearLight
        font.pointSize: Math.max(1, Sizes.font.s)
        selectByMouse: true
    }

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Column {
        id: column
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Sizes.smallMargin

        // What failed and what to do: the first failure, or, after a retry
        // from this page that failed too, what the installer found then.
        Text {
            id: warningLine
            readonly property string reason: page.retryFailureReason !== "" ? page.retryFailureReason
                                                                            : Texts.proxyWarning
            width: Math.min(implicitWidth, page.width)
            text: page.retryFailed ? Texts.proxyRetryFailed.arg(reason) : Texts.proxyWarning
            Accessible.name: page.retryFailed
                             ? AccessibleNames.proxyRetryFailed.arg(page.retryFailureReason !== ""
                                                                    ? page.retryFailureReason
                                                                    : AccessibleNames.proxyWarning)
                             : AccessibleNames.proxyWarning
            wrapMode: Text.Wrap
            color: Colors.warning
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.m)
        }
        Text {
            id: suggestionLine
            width: Math.min(implicitWidth, page.width)
            text: page.retryFailed ? Texts.proxyRetryAdvice : Texts.proxySuggestion
            Accessible.name: page.retryFailed ? AccessibleNames.proxyRetryAdvice : AccessibleNames.proxySuggestion
            wrapMode: Text.Wrap
            color: Colors.text
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Choice {
            id: systemButton
            value: ProxyConfiguration.SystemProxy
            labelText: Texts.useSystemProxy
            Accessible.name: AccessibleNames.useSystemProxy
            KeyNavigation.tab: noProxyButton
        }
        Choice {
            id: noProxyButton
            value: ProxyConfiguration.NoProxy
            labelText: Texts.useNoProxy
            Accessible.name: AccessibleNames.useNoProxy
            KeyNavigation.tab: customButton
            KeyNavigation.backtab: systemButton
        }

        // The custom choice with its settings in a frame whose top line
        // runs through the middle of the choice and stops at its label.
        Item {
            id: customBlock
            width: settings.width + 2 * Sizes.smallMargin
            height: customButton.height + settings.height + 2 * Sizes.smallMargin

            Rectangle {
                id: frame
                anchors.left: parent.left
                anchors.right: parent.right
                y: customButton.height / 2
                height: parent.height - y
                color: "transparent"
                radius: Sizes.elementRadius
                border.width: 1
                border.color: page.custom ? Colors.confirmationText : Colors.subtext
            }
            Rectangle {
                x: customButton.x - Sizes.focusIndicatorPadding
                width: customButton.width + 2 * Sizes.focusIndicatorPadding
                height: customButton.height
                color: Colors.body
            }
            Choice {
                id: customButton
                x: Sizes.minimumMargin
                value: ProxyConfiguration.CustomProxy
                labelText: Texts.useCustomProxy
                Accessible.name: AccessibleNames.useCustomProxy
                KeyNavigation.tab: page.custom ? serverField : null
                KeyNavigation.backtab: noProxyButton
            }

            Column {
                id: settings
                x: Sizes.smallMargin
                y: customButton.height + Sizes.smallMargin
                spacing: Sizes.smallMargin

                Row {
                    spacing: Sizes.minimumMargin
                    Caption {
                        anchors.verticalCenter: parent.verticalCenter
                        active: page.custom
                        text: Texts.httpProxy
                        Accessible.name: AccessibleNames.httpProxy
                    }
                    Field {
                        id: serverField
                        enabled: page.custom
                        inputMethodHints: Qt.ImhUrlCharactersOnly
                        Accessible.name: "proxy"
                        KeyNavigation.tab: portField
                        KeyNavigation.backtab: customButton
                    }
                    Caption {
                        anchors.verticalCenter: parent.verticalCenter
                        active: page.custom
                        text: Texts.proxyPort
                        Accessible.name: AccessibleNames.proxyPort
                    }
                    Field {
                        id: portField
                        width: Sizes.componentPaneMinWidth / 5
                        enabled: page.custom
                        inputMethodHints: Qt.ImhDigitsOnly
                        // Digits only; a number out of range stays and is marked.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                        Accessible.name: "port"
                        KeyNavigation.tab: authenticationBox
                        KeyNavigation.backtab: serverField
                    }
                    Text {
                        id: portHint
                        anchors.verticalCenter: parent.verticalCenter
                        visible: page.custom && portField.text !== "" && !page.portValid
                        text: Texts.proxyPortOutOfRange
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: AccessibleNames.proxyPortOutOfRange
                        color: Colors.warning
                        font.family: Fonts.clearLight
                        font.pointSize: Math.max(1, Sizes.font.s)
                    }
                }
                InstallerCheckBox {
                    id: authenticationBox
                    disabled: !page.custom
                    checked: page.authenticate
                    labelText: Texts.proxyRequiresAuthentification
                    labelColor: page.custom ? Colors.text : Colors.subtext
                    Accessible.name: AccessibleNames.proxyRequiresAuthentification
                    KeyNavigation.tab: page.authenticate ? loginField : null
                    KeyNavigation.backtab: portField
                    onSelectionInitiated: page.authenticate = true
                    onDeselectionInitiated: page.authenticate = false
                }
                Row {
                    spacing: Sizes.minimumMargin
                    Caption {
                        anchors.verticalCenter: parent.verticalCenter
                        active: loginField.enabled
                        text: Texts.proxyLogin
                        Accessible.name: AccessibleNames.proxyLogin
                    }
                    Field {
                        id: loginField
                        enabled: page.custom && page.authenticate
                        Accessible.name: "username"
                        KeyNavigation.tab: passwordField
                        KeyNavigation.backtab: authenticationBox
                    }
                    Caption {
                        anchors.verticalCenter: parent.verticalCenter
                        active: passwordField.enabled
                        text: Texts.proxyPassword
                        Accessible.name: AccessibleNames.proxyPassword
                    }
                    Field {
                        id: passwordField
                        enabled: page.custom && page.authenticate
                        echoMode: TextInput.Password
                        Accessible.name: "password"
                        Accessible.passwordEdit: true
                        KeyNavigation.backtab: loginField
                    }
                }
            }
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 560

    TestCase {
        name: "ProxyPage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.ReleaseUserActionLock()
            installerData.ProxyMode = ProxyConfiguration.SystemProxy
            installerData.ProxyServer = "earlier.example"
            installerData.ProxyPort = 3128
            installerData.ProxyLogin = "earlier-user"
            installerData.ProxyPassword = "earlier-secret"
        }

        function create(file, properties) {
            const component = Qt.createComponent("qrc:/qml/" + file + ".qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, properties)
            verify(item)
            item.init()
            return item
        }
        function page() {
            const item = create("ProxySetup", { width: root.width, height: root.height })
            waitForRendering(item)
            return item
        }
        function type(field, text) {
            field.forceActiveFocus()
            for (const character of text) {
                keyClick(character)
            }
        }

        // A retry from the page that fails again says what the installer
        // found and what to try next, in place of the first failure's lines.
        function test_aRetryThatFailsAgainSaysWhyAndWhatNext_data() {
            return [
                { tag: "with the reason", text: "The proxy proxy.example:3128 refused the connection.",
                  shown: "The proxy proxy.example:3128 refused the connection." },
                { tag: "without a reason", text: "", shown: Texts.proxyWarning },
            ]
        }
        function test_aRetryThatFailsAgainSaysWhyAndWhatNext(data) {
            const item = page()
            const footer = create("FooterForProxySetup", { width: root.width })
            compare(item.warningLine.text, Texts.proxyWarning, "the page that just opened tells the first failure")
            compare(item.suggestionLine.text, Texts.proxySuggestion)
            testSupport.setConnectionAnswer(false, data.text)
            const checks = testSupport.callCount("CheckInternetConnection")
            mouseClick(footer.refreshButton)
            compare(testSupport.callCount("CheckInternetConnection"), checks + 1)
            compare(item.warningLine.text, Texts.proxyRetryFailed.arg(data.shown))
            compare(item.suggestionLine.text, Texts.proxyRetryAdvice)
            verify(!footer.refreshButton.turning, "the retry has ended")
            verify(item.warningLine.width <= item.width, "the reason wraps within the page")
            testSupport.setConnectionAnswer(true, "")
        }

        function test_fieldsAreOpenOnlyForTheirChoice() {
            const item = page()
            verify(item.systemButton.checked)
            verify(!item.serverField.enabled && !item.portField.enabled)
            verify(item.authenticationBox.disabled)
            mouseClick(item.customButton)
            verify(item.customButton.checked)
            verify(!item.systemButton.checked)
            compare(installerData.ProxyMode, ProxyConfiguration.CustomProxy)
            verify(item.serverField.enabled && item.portField.enabled)
            verify(!item.loginField.enabled && !item.passwordField.enabled, "no login without authentication")
            verify(testSupport.accessibleAction(item.authenticationBox, "toggle"))
            verify(item.authenticationBox.checked)
            verify(item.loginField.enabled && item.passwordField.enabled)
            compare(item.passwordField.echoMode, TextInput.Password)
            mouseClick(item.noProxyButton)
            compare(installerData.ProxyMode, ProxyConfiguration.NoProxy)
            verify(!item.serverField.enabled && !item.loginField.enabled)
        }

        function test_leavingTheCustomChoiceGivesTheEarlierValuesBack() {
            const item = page()
            mouseClick(item.customButton)
            type(item.serverField, "proxy.example")
            type(item.portField, "8080")
            mouseClick(item.authenticationBox)
            type(item.loginField, "someone")
            type(item.passwordField, "pa55word")
            tryCompare(installerData, "ProxyServer", "proxy.example")
            tryCompare(installerData, "ProxyPort", 8080)
            tryCompare(installerData, "ProxyLogin", "someone")
            tryCompare(installerData, "ProxyPassword", "pa55word")

            mouseClick(item.systemButton)
            compare(installerData.ProxyMode, ProxyConfiguration.SystemProxy)
            tryCompare(installerData, "ProxyServer", "earlier.example")
            tryCompare(installerData, "ProxyPort", 3128)
            tryCompare(installerData, "ProxyLogin", "earlier-user")
            tryCompare(installerData, "ProxyPassword", "earlier-secret")
        }

        function test_tabRunsThroughTheOpenControls_data() {
            return [
                { tag: "system proxy", custom: false, auth: false,
                  order: ["systemButton", "noProxyButton", "customButton"], last: "customButton" },
                { tag: "custom, no login", custom: true, auth: false,
                  order: ["systemButton", "noProxyButton", "customButton", "serverField", "portField",
                          "authenticationBox"], last: "authenticationBox" },
                { tag: "custom with a login", custom: true, auth: true,
                  order: ["systemButton", "noProxyButton", "customButton", "serverField", "portField",
                          "authenticationBox", "loginField", "passwordField"], last: "passwordField" },
            ]
        }
        function test_tabRunsThroughTheOpenControls(data) {
            const item = page()
            if (data.custom) {
                mouseClick(item.customButton)
            }
            if (data.auth) {
                mouseClick(item.authenticationBox)
            }
            compare(item.firstItemInFocusChain(), item.systemButton)
            compare(item.lastItemInFocusChain(), item[data.last])
            item.systemButton.forceActiveFocus()
            for (let i = 1; i < data.order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(item[data.order[i]].activeFocus, data.order[i])
            }
        }

        // A number out of range stays in the field as typed and is marked;
        // only a valid port reaches the installer.
        function test_thePortTakesOnlyOneTo65535_data() {
            return [
                { tag: "a port", typed: "8080", kept: "8080", valid: true },
                { tag: "the highest", typed: "65535", kept: "65535", valid: true },
                { tag: "one too many", typed: "65536", kept: "65536", valid: false },
                { tag: "70000", typed: "70000", kept: "70000", valid: false },
                { tag: "zero", typed: "0", kept: "0", valid: false },
                { tag: "letters", typed: "80a", kept: "80", valid: true },
                { tag: "six digits", typed: "123456", kept: "12345", valid: true },
            ]
        }
        function test_thePortTakesOnlyOneTo65535(data) {
            const item = page()
            mouseClick(item.customButton)
            type(item.portField, data.typed)
            compare(item.portField.text, data.kept)
            compare(item.portValid, data.valid)
            compare(item.portHint.visible, !data.valid, "an out-of-range port is shown as wrong")
            tryCompare(installerData, "ProxyPort", data.valid ? parseInt(data.kept) : 0)
        }

        function test_thePasswordReachesTheProxyButNoLog() {
            const item = page()
            const footer = create("FooterForProxySetup", { width: root.width })
            mouseClick(item.customButton)
            type(item.serverField, "logged-proxy.example")
            type(item.portField, "8081")
            mouseClick(item.authenticationBox)
            type(item.loginField, "someone")
            type(item.passwordField, "s3cret-w0rd")
            verify(item.passwordField.displayText.indexOf("s3cret") === -1, "the field hides its text")
            tryCompare(installerData, "ProxyPassword", "s3cret-w0rd")
            mouseClick(footer.refreshButton)
            compare(testSupport.proxyHost(), "logged-proxy.example")
            compare(testSupport.proxyPort(), 8081)
            const log = testSupport.mainLog()
            verify(log.indexOf("logged-proxy.example") !== -1, "the settings were logged")
            verify(log.indexOf("s3cret-w0rd") === -1, "but not the password")
        }
    }
}

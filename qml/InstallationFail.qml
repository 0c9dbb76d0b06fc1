import QtQuick
import QtQuick.Controls
import "Constants"

// The page shown when an action failed or was rolled back, or the package
// could not be loaded: the action that did not complete and where to find
// help on the left, what went wrong (the support message first) on the
// right, and the log below it.
ContentBase {
    id: page

    // Read once: the run's errors do not change while the page shows.
    property var userErrors: []
    readonly property alias faqsLink: faqs
    readonly property alias installationGuideLink: installationGuide
    readonly property alias developerForumsLink: developerForums
    readonly property alias viewLogLink: viewLog
    readonly property alias errorList: errorRepeater
    readonly property alias title: title
    readonly property ActionResultTexts results: ActionResultTexts {}

    function openLink(url) {
        if (!installerData.OpenExternalUrl(url)) {
            page.warningEncountered(Texts.cannotOpenUrl, url.toString(), true)
        }
    }
    function openLog() {
        mouseHelper.OverrideCursor(Qt.WaitCursor)
        const log = installerData.GetLogLink(installerData.CurrentProduct)
        if (!installerData.OpenExternalUrl(log)) {
            page.warningEncountered(Texts.cannotOpenUrl, log.toString(), true)
        }
        mouseHelper.RestoreCursor()
    }
    function firstItemInFocusChain() {
        return faqs
    }
    function lastItemInFocusChain() {
        return viewLog
    }

    objectName: "InstallationFail"
    Component.onCompleted: userErrors = installerData.GetUserErrors()

    // Fills the page and the window's margins around it.
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -Sizes.largeMargin
        anchors.rightMargin: -Sizes.largeMargin
        anchors.topMargin: -Sizes.smallMargin
        anchors.bottomMargin: -Sizes.smallMargin
        color: Colors.installationFailBackground
    }

    Column {
        id: help
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width / 2 - Sizes.largeMargin
        spacing: Sizes.smallMargin

        Text {
            id: title
            width: parent.width
            text: page.results.failureHeading(installerData.CurrentMode)
            Accessible.name: page.results.accessibleFailureHeading(installerData.CurrentMode)
            wrapMode: Text.WordWrap
            color: Colors.white
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.x5l)
        }
        Text {
            width: parent.width
            text: Texts.closeAndRelaunchTheInstaller
            Accessible.name: AccessibleNames.closeAndRelaunchTheInstaller
            wrapMode: Text.WordWrap
            color: Colors.white
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.l)
        }
        Text {
            width: parent.width
            text: Texts.forHelpSee
            Accessible.name: AccessibleNames.forHelpSee
            wrapMode: Text.WordWrap
            color: Colors.white
            font.family: Fonts.clear
            font.bold: true
            font.pointSize: Math.max(1, Sizes.font.l)
        }
        TextLink {
            id: faqs
            text: Texts.faqs
            Accessible.name: AccessibleNames.faqs
            linkColor: Colors.installationFailLink
            hoverColor: Colors.installationFailLink
            font.underline: true
            KeyNavigation.tab: installationGuide
            onActivated: page.openLink(installerData.FAQsLink)
        }
        TextLink {
            id: installationGuide
            text: Texts.installationGuide
            Accessible.name: AccessibleNames.installationGuide
            linkColor: Colors.installationFailLink
            hoverColor: Colors.installationFailLink
            font.underline: true
            KeyNavigation.tab: developerForums
            KeyNavigation.backtab: faqs
            onActivated: page.openLink(installerData.InstallationGuideLink)
        }
        TextLink {
            id: developerForums
            text: Texts.developerForums
            Accessible.name: AccessibleNames.developerForums
            linkColor: Colors.installationFailLink
            hoverColor: Colors.installationFailLink
            font.underline: true
            KeyNavigation.backtab: installationGuide
            onActivated: page.openLink(installerData.GeneralDeveloperForumPage)
        }
    }

    Rectangle {
        id: errorsPanel
        anchors.left: parent.horizontalCenter
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: viewLog.top
        anchors.bottomMargin: Sizes.minimumMargin
        color: Colors.white

        InstallerScrollview {
            id: errorView
            anchors.fill: parent
            anchors.margins: Sizes.minimumMargin

            Column {
                width: errorView.availableWidth
                spacing: Sizes.smallMargin
                Repeater {
                    id: errorRepeater
                    model: page.userErrors
                    ArbitraryHtmlText {
                        required property string modelData
                        width: errorView.availableWidth
                        htmlText: modelData
                        font.family: Fonts.clearLight
                        font.pointSize: Math.max(1, Sizes.font.s)
                    }
                }
            }
        }
    }

    TextLink {
        id: viewLog
        anchors.left: errorsPanel.left
        anchors.bottom: parent.bottom
        text: Texts.viewLog
        Accessible.name: AccessibleNames.viewLog
        linkColor: Colors.installationFailLink
        hoverColor: Colors.installationFailLink
        font.underline: true
        onActivated: page.openLog()
    }
}

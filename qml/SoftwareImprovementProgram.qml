import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The last step before an installation: the usage-statistics consent text
// and the two answers, one of which the user must give to go on. The
// answer is kept by the installer, so a return visit shows it.
ContentBase {
    id: page

    // Read once: the text does not change while the page shows.
    property string consentText: ""
    readonly property alias consentButton: consent
    readonly property alias declineButton: decline
    readonly property alias consentTextItem: consentTextItem

    function init() {
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl) {
            consent.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return consent
    }
    function lastItemInFocusChain() {
        return decline
    }

    objectName: "SoftwareImprovementProgram"
    Component.onCompleted: consentText = installerData.GetYopaText()

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }
    Text {
        id: heading
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.left: parent.left
        anchors.right: parent.right
        text: Texts.softwareImprovementProgramHeader
        Accessible.role: Accessible.Heading
        Accessible.name: AccessibleNames.softwareImprovementProgramHeader
        wrapMode: Text.WordWrap
        color: Colors.text
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.xxl)
    }
    Rectangle {
        id: textBox
        anchors.top: heading.bottom
        anchors.topMargin: Sizes.smallMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: answers.top
        anchors.bottomMargin: Sizes.smallMargin
        color: Colors.header

        InstallerScrollview {
            id: textView
            anchors.fill: parent
            anchors.margins: Sizes.minimumMargin
            ArbitraryHtmlText {
                id: consentTextItem
                width: textView.availableWidth
                htmlText: page.consentText
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.s)
            }
        }
    }
    Column {
        id: answers
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: Sizes.minimumMargin

        InstallerCheckBox {
            id: consent
            radioButtonStyle: true
            labelText: Texts.iConsent
            Accessible.name: AccessibleNames.iConsent
            checked: installerData.YopaConsentStatus === YopaConsentStatus.Yes
            KeyNavigation.tab: decline
            onClicked: installerData.YopaConsentStatus = YopaConsentStatus.Yes
        }
        InstallerCheckBox {
            id: decline
            radioButtonStyle: true
            labelText: Texts.iDoNotConsent
            Accessible.name: AccessibleNames.iDoNotConsent
            checked: installerData.YopaConsentStatus === YopaConsentStatus.No
            KeyNavigation.backtab: consent
            onClicked: installerData.YopaConsentStatus = YopaConsentStatus.No
        }
    }
}

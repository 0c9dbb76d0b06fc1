import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// The first page for a product to install: what it brings, the licence,
// and the choice of a recommended or custom installation or an offline
// package.
ContentBase {
    id: page

    objectName: "WelcomePage"

    readonly property alias summary: summary
    readonly property alias modeSelection: modeSelection
    readonly property alias otherBrandsText: otherBrands
    readonly property bool showsOtherBrands: installerData.GetIDEIntegrationList().length > 0
    readonly property bool reachesBottom: modeSelection.downloadOnlyLink.visible || showsOtherBrands

    function init() {
        if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl) {
            modeSelection.licenceBox.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        return modeSelection.licenceBox
    }
    function lastItemInFocusChain() {
        return modeSelection.downloadOnlyLink.visible ? modeSelection.downloadOnlyLink : modeSelection.customizeButton
    }

    Column {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: page.reachesBottom ? parent.bottom : version.top
        spacing: Sizes.minimumMargin

        Summary {
            id: summary
            width: parent.width
            height: Math.max(0, column.height - modeSelection.height - (otherBrands.visible ? otherBrands.height : 0)
                                 - 2 * column.spacing)
        }
        InstallationModeSelection {
            id: modeSelection
            width: Math.max(implicitWidth, parent.width)
            height: implicitHeight
            onEulaRequested: page.actionRequested("show EULA", null)
            onRecommendedInstallationRequested: {
                installerData.CurrentMode = InstallMode.Install
                installerData.ConfigurePageSequenceFromWelcome(InstallMode.Install, false)
                installerData.CheckPrerequisitesAfterComponentSelection()
            }
            onCustomInstallationRequested: {
                installerData.CurrentMode = InstallMode.Install
                installerData.ConfigurePageSequenceFromWelcome(InstallMode.Install, true)
                page.nextPageRequested()
            }
            onDownloadOnlyRequested: {
                installerData.CurrentMode = InstallMode.Download
                installerData.ConfigurePageSequenceFromWelcome(InstallMode.Download, true)
                page.nextPageRequested()
            }
        }
        Text {
            id: otherBrands
            visible: page.showsOtherBrands
            width: parent.width
            text: Texts.otherBrands
            Accessible.name: AccessibleNames.otherBrands
            wrapMode: Text.Wrap
            color: Colors.subtext
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xxs)
        }
    }

    InstallerVersion {
        id: version
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        availableWidth: page.width / 2
    }
}

import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// What every footer offers the main window, and what they share: the target
// location with its change link, the installer's version at the right, and
// the answers to a requested location.
Rectangle {
    id: footer

    property bool showLocation: false
    property bool locationCanChange: installerData.CurrentMode === InstallMode.Download || !installerData.InstallDirLocked
    // Whether a custom installation's location offers its change link at
    // all; a page where it never can change again leaves it out.
    property bool changeShown: true
    property Item changeItem: changeLink
    property Item rightmostItem: locationText
    readonly property alias locationLine: locationText
    readonly property alias locationBlock: location
    readonly property alias changeLink: changeLink
    readonly property alias locationTip: locationTip
    readonly property real availableSpaceForVersion: width - 2 * Sizes.smallMargin
                                                     - (rightmostItem ? rightmostItem.mapToItem(footer, rightmostItem.width, 0).x : 0)
    readonly property bool downloading: installerData.CurrentMode === InstallMode.Download

    signal pageRequested(var pageConfiguration)
    signal nextPageRequested()
    signal currentPageRequested()
    signal previousPageRequested()
    signal quitRequested(bool skipConfirmation)
    signal warningEncountered(string header, string body)
    signal locationChangeRequested(bool show)

    function init() {
    }
    function firstItemInFocusChain() {
        return null
    }
    function lastItemInFocusChain() {
        return null
    }

    // Whether the user drives the window with the keyboard; only then does a
    // footer move the focus to its default button.
    function keyboardControlled() {
        return typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl === true
    }

    // Takes the user-action lock under `name`; false when another action
    // holds it, and then the caller does nothing.
    function lock(name) {
        return installerExecutor.AcquireUserActionLock(name)
    }

    function reportLocation(status, requested, restrictedSymbols) {
        if (status === SetLocationStatus.Changed) {
            locationChangeRequested(false)
            return
        }
        let reason = Texts.internalError
        switch (status) {
        case SetLocationStatus.FailedNoDirectory: reason = Texts.directoryCannotBeCreated; break
        case SetLocationStatus.FailedCannotCreate: reason = Texts.directoryCannotBeCreated; break
        case SetLocationStatus.FailedInsufficientPermissions: reason = Texts.insufficientPermissions; break
        case SetLocationStatus.NotAllowedSymbolsInPath:
            reason = restrictedSymbols !== undefined ? Texts.restrictedSymbolsInPath.arg(restrictedSymbols)
                                                     : Texts.internalError
            break
        case SetLocationStatus.FailedDirectoryLocked: reason = Texts.directoryLocked; break
        case SetLocationStatus.FailedDirectoryOccupied: reason = Texts.directoryOccupied; break
        case SetLocationStatus.FailedDirectoryReserved: reason = Texts.directoryReserved; break
        case SetLocationStatus.FailedRelativePath: reason = Texts.relativePath; break
        case SetLocationStatus.FailedDirectoryHoldsFiles:
            reason = Texts.directoryHoldsFiles.arg(restrictedSymbols !== undefined ? restrictedSymbols : "")
            // Refused before the installation began: the button that asked
            // for it may be used again.
            installerExecutor.ReleaseUserActionLock()
            break
        }
        warningEncountered(Texts.cannotSetTargetLocation.arg(reason), requested)
    }

    function changeLocation() {
        if (locationCanChange) {
            locationChangeRequested(true)
        }
    }

    color: Colors.footer
    height: Sizes.footerHeight

    Connections {
        target: installerData
        function onInstallationLocationProcessed(status, previousValue, requestedValue, restrictedSymbolsMessage) {
            footer.reportLocation(status, requestedValue, restrictedSymbolsMessage)
        }
        function onDownloadLocationProcessed(status, requestedValue) {
            footer.reportLocation(status, requestedValue, undefined)
        }
    }

    Column {
        id: location
        visible: footer.showLocation
        anchors.left: parent.left
        anchors.leftMargin: Sizes.smallMargin
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width / 3)

        Row {
            spacing: 0
            Text {
                text: footer.downloading ? Texts.downloadLocation : Texts.installationLocation
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xs)
                Accessible.name: footer.downloading ? AccessibleNames.downloadLocation
                                                    : AccessibleNames.installationLocation
            }
            Text {
                visible: changeLink.visible
                text: " | "
                color: Colors.separator
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xs)
                Accessible.ignored: true
            }
            Text {
                id: changeLink
                visible: !installerData.IsRecommendedInstallation && footer.changeShown
                text: Texts.change
                color: footer.locationCanChange ? (changeMouse.containsMouse ? Colors.linkHover : Colors.link)
                                                : Colors.linkDisabled
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.xs)
                activeFocusOnTab: footer.locationCanChange
                Accessible.role: Accessible.Link
                Accessible.name: AccessibleNames.change
                Accessible.onPressAction: footer.changeLocation()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                        footer.changeLocation()
                        event.accepted = true
                    }
                }
                FocusIndicator { focusTarget: changeLink }
                MouseArea {
                    id: changeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: footer.locationCanChange ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: footer.changeLocation()
                }
                ToolTip.visible: !footer.locationCanChange && changeMouse.containsMouse
                ToolTip.text: Texts.installDirLockedTooltip
            }
        }
        // A folder's name is shown as written, never read as markup.
        Text {
            id: locationText
            width: parent.width
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: footer.downloading ? installerData.DownloadLocation : installerData.InstallationLocation
            color: Colors.subtext
            HoverHandler { id: locationHover }
            PlainToolTip {
                id: locationTip
                visible: locationText.truncated && locationHover.hovered
                text: locationText.text
            }
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
    }

    InstallerVersion {
        anchors.right: parent.right
        anchors.rightMargin: Sizes.smallMargin
        anchors.verticalCenter: parent.verticalCenter
        availableWidth: footer.availableSpaceForVersion
    }
}

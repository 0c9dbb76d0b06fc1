import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The page on which the user chooses how the product integrates with the
// development environments: the Visual Studio versions found on the
// machine, an Eclipse and an Xcode. Which blocks show, and whether the
// choice is valid, the installer decides; every choice goes to it at once.
ContentBase {
    id: page

    readonly property var completeVisualStudio: installerData.GetCompleteVisualStudioVersions()
    readonly property var completeBuildTools: installerData.GetCompleteVisualStudioBuildToolsVersions()
    readonly property var incompleteVisualStudio: installerData.GetIncompleteVisualStudioVersions()
    readonly property var missingVisualStudio: installerData.GetMissingVisualStudioVersions()
    readonly property bool showsVisualStudio: completeVisualStudio.length + completeBuildTools.length > 0
    readonly property bool showsEclipse: installerData.EclipseSupport
    readonly property bool showsXcode: installerData.XCodeSupport
    readonly property bool showsBlocks: showsVisualStudio || showsEclipse || showsXcode
    readonly property alias caption: caption
    readonly property alias remark: remark
    readonly property alias emptyText: emptyText
    readonly property alias visualStudioBlock: visualStudioBlock
    readonly property alias eclipseBlock: eclipseBlock
    readonly property alias xcodeBlock: xcodeBlock
    readonly property alias blocksView: blocks

    function visualStudioRecord() {
        const reasons = { userVisible: [], accessible: [] }
        for (let i = 0; i < incompleteVisualStudio.length; ++i) {
            reasons.userVisible.push(Texts.ideFoundButIncomplete)
            reasons.accessible.push(AccessibleNames.ideFoundButIncomplete)
        }
        for (let i = 0; i < missingVisualStudio.length; ++i) {
            reasons.userVisible.push(Texts.ideNotFoundOnMachine)
            reasons.accessible.push(AccessibleNames.ideNotFoundOnMachine)
        }
        return {
            supportedIDEs: [completeVisualStudio, completeBuildTools],
            unsupportedIDEs: [incompleteVisualStudio.concat(missingVisualStudio), []],
            getters: [version => installerData.IsVisualStudioVersionSelected(version),
                      version => installerData.IsVisualStudioBuildToolsVersionSelected(version)],
            setters: [(version, selected) => installerData.SetVisualStudioVersionSelected(version, selected),
                      (version, selected) => installerData.SetVisualStudioBuildToolsVersionSelected(version, selected)],
            typeNames: [version => installerData.GetVisualStudioName(version),
                        version => installerData.GetVisualStudioBuildToolsName(version)],
            unsupportedReasons: [reasons, { userVisible: [], accessible: [] }]
        }
    }
    function eclipseRecord() {
        const embedded = installerData.IsEmbeddedEclipseAvailable()
        return {
            useCustomTitle: Texts.eclipseIntegrationTitle,
            accessibleUseCustomTitle: AccessibleNames.eclipseIntegrationTitle,
            useCustomDescription: Texts.eclipseIntegrationDescription.arg(installerData.SupportedEclipseVersions),
            skipTitle: Texts.eclipseSkipIntegrationTitle,
            accessibleSkipTitle: AccessibleNames.eclipseSkipIntegrationTitle,
            skipDescription: "",
            useEmbeddedTitle: embedded ? Texts.useEmbeddedEclipseTitle : "",
            accessibleUseEmbeddedTitle: embedded ? AccessibleNames.useEmbeddedEclipseTitle : "",
            useEmbeddedDescription: embedded ? Texts.useEmbeddedEclipseDescription : "",
            getter: () => installerData.EclipsePath,
            setter: value => installerData.EclipsePath = value,
            sourceGetter: () => installerData.EclipseSource,
            sourceSetter: value => installerData.EclipseSource = value,
            customSource: EclipseSource.Custom,
            embeddedSource: EclipseSource.Embedded,
            noneSource: EclipseSource.None,
            customPathErrorGetter: () => installerData.CustomEclipseError
        }
    }
    function xcodeRecord() {
        return {
            useCustomTitle: Texts.xcodeIntegrationTitle,
            accessibleUseCustomTitle: AccessibleNames.xcodeIntegrationTitle,
            useCustomDescription: Texts.xcodeIntegrationDescription.arg(installerData.SupportedXcodeVersions),
            skipTitle: Texts.xcodeSkipIntegrationTitle,
            accessibleSkipTitle: AccessibleNames.xcodeSkipIntegrationTitle,
            skipDescription: Texts.xcodeSkipIntegrationDescription,
            getter: () => installerData.XCodePath,
            setter: value => installerData.XCodePath = value,
            sourceGetter: () => installerData.XCodeSource,
            sourceSetter: value => installerData.XCodeSource = value,
            customSource: XCodeSource.Custom,
            noneSource: XCodeSource.None,
            customPathErrorGetter: () => installerData.CustomXcodeError
        }
    }
    function emptyPageText() {
        if (incompleteVisualStudio.length + missingVisualStudio.length > 0) {
            return Texts.noIntegrationVSIDEFound.arg(installerData.GetSupportedVisualStudioVersionsText())
        }
        return Texts.noIntegrationComponentsSelected
    }
    function init() {
        installerData.ClearIDEErrors()
        const first = firstItemInFocusChain()
        if (first && typeof mainWindow !== "undefined" && mainWindow && mainWindow.keyboardControl) {
            first.forceActiveFocus()
        }
    }
    function firstItemInFocusChain() {
        for (const block of [visualStudioBlock, eclipseBlock, xcodeBlock]) {
            if (block.visible) {
                return block.firstItemInFocusChain()
            }
        }
        return null
    }

    objectName: "CustomizeIDEIntegration"

    Connections {
        target: installerData
        function onSelectedVisualStudioVersionsChanged() {
            if (visualStudioBlock.body) {
                visualStudioBlock.body.refresh(0)
            }
        }
        function onSelectedVisualStudioBuildToolsVersionsChanged() {
            if (visualStudioBlock.body) {
                visualStudioBlock.body.refresh(1)
            }
        }
    }

    // A click on the background takes the focus, which ends path editing.
    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Item {
        id: selector
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            id: caption
            visible: page.showsBlocks
            width: parent.width
            text: Texts.selectIDEConfiguraion
            Accessible.name: AccessibleNames.selectIDEConfiguraion
            wrapMode: Text.WordWrap
            color: Colors.text
            font.family: Fonts.clear
            font.bold: true
            font.pointSize: Math.max(1, Sizes.font.l)
        }
        InstallerScrollview {
            id: blocks
            visible: page.showsBlocks
            anchors.top: caption.bottom
            anchors.topMargin: Sizes.smallMargin
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: remark.top
            anchors.bottomMargin: Sizes.minimumMargin

            Column {
                id: blockColumn
                width: blocks.availableWidth
                spacing: Sizes.smallMargin

                BaseIDESelector {
                    id: visualStudioBlock
                    width: blockColumn.width
                    visible: page.showsVisualStudio
                    title: Texts.visualStudioName
                    accessibleTitle: AccessibleNames.visualStudioName
                    titleColor: Colors.visualStudioText
                    description: Texts.visualStudioIntegrationDescription
                    accessibleDescription: AccessibleNames.visualStudioIntegrationDescription
                    bodyFile: visible ? "qrc:/qml/AutoDetectedIDEConfiguration.qml" : ""
                    selectorData: page.visualStudioRecord()
                    onFocusAt: (focusItemY, focusItemHeight) => blocks.scrollTo(y, focusItemY, focusItemHeight)
                }
                BaseIDESelector {
                    id: eclipseBlock
                    width: blockColumn.width
                    visible: page.showsEclipse
                    title: Texts.eclipseName
                    accessibleTitle: AccessibleNames.eclipseName
                    titleColor: Colors.eclipseText
                    bodyFile: visible ? "qrc:/qml/ManualIDEConfiguration.qml" : ""
                    selectorData: page.eclipseRecord()
                    onFocusAt: (focusItemY, focusItemHeight) => blocks.scrollTo(y, focusItemY, focusItemHeight)
                }
                BaseIDESelector {
                    id: xcodeBlock
                    width: blockColumn.width
                    visible: page.showsXcode
                    title: Texts.xcodeName
                    accessibleTitle: AccessibleNames.xcodeName
                    titleColor: Colors.xcodeText
                    bodyFile: visible ? "qrc:/qml/ManualIDEConfiguration.qml" : ""
                    selectorData: page.xcodeRecord()
                    onFocusAt: (focusItemY, focusItemHeight) => blocks.scrollTo(y, focusItemY, focusItemHeight)
                }
            }
        }
        Text {
            id: remark
            visible: page.showsBlocks
            anchors.bottom: parent.bottom
            width: parent.width
            text: Texts.otherBrands
            Accessible.name: AccessibleNames.otherBrands
            wrapMode: Text.WordWrap
            color: Colors.subtext
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
        Text {
            id: emptyText
            visible: !page.showsBlocks
            anchors.centerIn: parent
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: page.emptyPageText()
            wrapMode: Text.WordWrap
            color: Colors.text
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.m)
        }
    }
}

import QtQuick
import "Constants"

// What the welcome page's product brings: the included components (or the
// product's description when it shows none), the IDEs it can integrate
// with, where it goes and how much room it takes.
Item {
    id: summary

    readonly property var product: installerData.CurrentProduct
    readonly property bool hasComponents: installerData.HasVisibleComponents()
    readonly property var ideNames: installerData.GetIDEIntegrationList()
    readonly property var componentLines: {
        const lines = []
        const model = installerData.CurrentProductTopLevelComponents
        if (!hasComponents || !model) {
            return lines
        }
        const rows = model.rowCount()
        for (let r = 0; r < rows; ++r) {
            lines.push(summary.componentLine(model.GetData(r, whatsIncludedRole), model.GetData(r, versionRole)))
        }
        return lines
    }
    // A component without a version text is listed by its title alone, so
    // that no empty brackets follow it.
    function componentLine(title, version) {
        return version ? Texts.summaryComponentListItem.arg(title).arg(version) : "\u2022 " + title
    }
    readonly property string includedTitle: hasComponents && product ? product.GetWhatsIncludedTitle() : ""
    readonly property int whatsIncludedRole: 461
    readonly property int versionRole: 269
    readonly property alias includedList: includedList
    readonly property alias ideColumn: ideColumn
    readonly property alias downloadLine: downloadLine
    readonly property alias installationLine: installationLine
    readonly property alias locationText: locationText

    Text {
        id: caption
        text: Texts.summary
        Accessible.name: AccessibleNames.summary
        color: Colors.text
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.m)
        font.bold: true
    }

    Item {
        id: box
        anchors.top: caption.bottom
        anchors.topMargin: Sizes.minimumMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        DashedFrame {}

        Column {
            id: includedColumn
            x: Sizes.summaryBoxMargin
            y: Sizes.smallMargin
            width: Math.min(includedList.widest + Sizes.summaryBoxMargin,
                            box.width - 2 * Sizes.summaryBoxMargin - (ideColumn.visible ? ideColumn.width + Sizes.summaryBoxMargin : 0))
            height: separator.y - y - Sizes.minimumMargin
            spacing: Sizes.minimumMargin

            Text {
                id: includedCaption
                text: Texts.whatsIncluded
                Accessible.name: AccessibleNames.whatsIncluded + " " + summary.componentLines.join(" ")
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.s)
                font.bold: true
            }
            InstallerScrollview {
                width: parent.width
                height: parent.height - includedCaption.height - parent.spacing
                contentWidth: availableWidth

                Column {
                    id: includedList

                    readonly property real widest: {
                        let w = 0
                        for (let i = 0; i < children.length; ++i) {
                            if (children[i].visible && children[i].implicitWidth !== undefined) {
                                w = Math.max(w, children[i].implicitWidth)
                            }
                        }
                        return w
                    }

                    width: parent.width
                    spacing: Sizes.minimumMargin / 2

                    Text {
                        visible: summary.includedTitle !== ""
                        width: Math.min(implicitWidth, includedList.width)
                        text: summary.includedTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Colors.text
                        font.family: Fonts.clear
                        font.pointSize: Math.max(1, Sizes.font.xs)
                    }
                    Repeater {
                        model: summary.componentLines
                        Text {
                            required property string modelData
                            width: Math.min(implicitWidth, includedList.width)
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Colors.text
                            font.family: Fonts.clearLight
                            font.pointSize: Math.max(1, Sizes.font.xs)
                        }
                    }
                    Text {
                        objectName: "productDescription"
                        visible: !summary.hasComponents
                        width: Math.min(implicitWidth, includedList.width)
                        text: summary.product ? summary.product.GetDescription() : ""
                        wrapMode: Text.Wrap
                        color: Colors.text
                        font.family: Fonts.clearLight
                        font.pointSize: Math.max(1, Sizes.font.xs)
                    }
                }
            }
        }

        Column {
            id: ideColumn
            visible: summary.ideNames.length > 0
            anchors.right: parent.right
            anchors.rightMargin: Sizes.summaryBoxMargin
            y: Sizes.smallMargin
            width: Math.max(ideCaption.implicitWidth, ideList.widest)
            height: separator.y - y - Sizes.minimumMargin
            spacing: Sizes.minimumMargin

            Text {
                id: ideCaption
                text: Texts.canIntegrateWith
                Accessible.name: AccessibleNames.canIntegrateWith
                color: Colors.text
                font.family: Fonts.clear
                font.pointSize: Math.max(1, Sizes.font.s)
                font.bold: true
            }
            InstallerScrollview {
                width: parent.width
                height: parent.height - ideCaption.height - parent.spacing
                Column {
                    id: ideList
                    readonly property real widest: {
                        let w = 0
                        for (let i = 0; i < children.length; ++i) {
                            if (children[i].implicitWidth !== undefined) {
                                w = Math.max(w, children[i].implicitWidth)
                            }
                        }
                        return w
                    }
                    Repeater {
                        model: summary.ideNames
                        Text {
                            required property string modelData
                            text: "\u2022 " + modelData
                            color: Colors.text
                            font.family: Fonts.clearLight
                            font.pointSize: Math.max(1, Sizes.font.xs)
                        }
                    }
                }
            }
        }

        Rectangle {
            id: separator
            x: Sizes.summaryBoxMargin
            width: parent.width - 2 * Sizes.summaryBoxMargin
            height: Sizes.separatorWidth
            y: parent.height - bottomRow.height - 2 * Sizes.minimumMargin
            color: Colors.separator
        }

        Item {
            id: bottomRow
            x: Sizes.summaryBoxMargin
            width: parent.width - 2 * Sizes.summaryBoxMargin
            y: separator.y + separator.height + Sizes.minimumMargin
            height: Math.max(location.implicitHeight, space.implicitHeight)

            Column {
                id: location
                width: Math.max(0, parent.width - space.width - Sizes.smallMargin)
                Text {
                    text: Texts.installationLocation
                    Accessible.name: AccessibleNames.installationLocation
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.xs)
                    font.bold: true
                }
                Text {
                    id: locationText
                    width: parent.width
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    text: installerData.InstallationLocation
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
            Column {
                id: space
                anchors.right: parent.right
                Text {
                    text: Texts.requiredSpace
                    Accessible.name: AccessibleNames.requiredSpace + " "
                                     + (downloadLine.visible ? downloadLine.text + " " : "") + installationLine.text
                    color: Colors.text
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.xs)
                    font.bold: true
                }
                Text {
                    id: downloadLine
                    visible: !installerData.ZeroDownloadTotalSize
                    text: Texts.downloadSize + ": " + installerData.DownloadTotalSize
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
                Text {
                    id: installationLine
                    text: Texts.installationSize + ": " + installerData.InstallationSize
                    color: Colors.subtext
                    font.family: Fonts.clearLight
                    font.pointSize: Math.max(1, Sizes.font.xs)
                }
            }
        }
    }
}

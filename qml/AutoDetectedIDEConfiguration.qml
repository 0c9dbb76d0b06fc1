import QtQuick
import "Constants"

// The body of a block whose IDEs the installer found on the machine: one
// check box per supported version of each IDE type, then the versions that
// cannot be used, disabled, with the reason. A box does not change by
// itself: it asks the installer, and `refresh(type)` re-reads the boxes.
Column {
    id: body

    // supportedIDEs, unsupportedIDEs, getters, setters, typeNames and
    // unsupportedReasons, one entry per IDE type.
    property var configModel
    readonly property int typeCount: configModel ? configModel.supportedIDEs.length : 0
    // Bumped by refresh(type); the boxes of that type read their state again.
    property var revisions: [0, 0]
    readonly property alias supportedBoxes: supportedRepeater
    readonly property alias unsupportedBoxes: unsupportedRepeater

    signal focusAt(int focusItemY, int focusItemHeight)

    function refresh(type) {
        const next = revisions.slice()
        next[type] = (next[type] || 0) + 1
        revisions = next
    }
    // Every box of every type, supported ones first: [{ type, version }].
    function entries(lists) {
        const all = []
        for (let type = 0; lists && type < lists.length; ++type) {
            for (let i = 0; i < lists[type].length; ++i) {
                all.push({ type: type, version: lists[type][i], position: i })
            }
        }
        return all
    }
    function firstItemInFocusChain() {
        return supportedRepeater.count > 0 ? supportedRepeater.itemAt(0) : null
    }

    spacing: Sizes.minimumMargin

    Repeater {
        id: supportedRepeater
        model: body.entries(body.configModel ? body.configModel.supportedIDEs : [])
        InstallerCheckBox {
            id: box
            required property var modelData
            readonly property int type: modelData.type
            readonly property string version: modelData.version
            labelText: body.configModel.typeNames[type](version)
            checked: body.revisions[type] >= 0 && body.configModel.getters[type](version)
            onClicked: body.configModel.setters[type](version, !checked)
            onActiveFocusChanged: if (activeFocus) body.focusAt(y, height + Sizes.focusIndicatorPadding)
        }
    }
    Repeater {
        id: unsupportedRepeater
        model: body.entries(body.configModel ? body.configModel.unsupportedIDEs : [])
        InstallerCheckBox {
            required property var modelData
            readonly property var reasons: body.configModel.unsupportedReasons[modelData.type]
            readonly property string name: body.configModel.typeNames[modelData.type](modelData.version)
            disabled: true
            checked: false
            activeFocusOnTab: false
            labelText: name + " (" + reasons.userVisible[modelData.position] + ")"
            Accessible.name: name + " (" + reasons.accessible[modelData.position] + ")"
        }
    }
}

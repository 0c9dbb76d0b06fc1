import QtQuick
import "Constants"

// The page on which the user chooses the product's components, for an
// installation, a modification or a download (only the footer differs).
ContentBase {
    id: page

    objectName: "CustomizeComponents"

    readonly property alias steps: steps
    readonly property alias selector: selector

    function firstItemInFocusChain() {
        return selector.firstFocusItem()
    }

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ToolSelector {
        id: selector
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}

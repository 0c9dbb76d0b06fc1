import QtQuick
import "Constants"

// The unmet prerequisites found during the wizard, under the steps bar,
// which marks the problem just after the current step.
ContentBase {
    id: page

    readonly property alias steps: steps
    readonly property alias errors: errors

    objectName: "PrerequisitesErrorPage"

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        problemAfterCurrentStep: true
    }
    PrerequisiteErrors {
        id: errors
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// The bar of the wizard's steps: a numbered circle per visible step with its
// name below, the current one larger, joined by the past and future lines.
// With `problemAfterCurrentStep` a warning sits just after the current step,
// its caption in a band above the circles so that it never covers one.
Item {
    id: steps

    property bool problemAfterCurrentStep: false
    property var stepsModel: installerData.WizardSteps
    readonly property int currentStep: stepsModel ? stepsModel.CurrentStep : -1
    readonly property int visibleCount: repeater.count
    readonly property real slotWidth: visibleCount > 0 ? width / visibleCount : width
    readonly property alias repeater: repeater
    readonly property alias pastLine: pastLine
    readonly property alias futureLine: futureLine
    // The centre of the current circle, where the past and future lines meet.
    property real junctionX: 0
    // The band above the circles that holds the warning's caption.
    readonly property real topInset: problemAfterCurrentStep ? problemText.implicitHeight + Sizes.focusIndicatorPadding : 0
    readonly property real centreY: topInset + Sizes.currentStepDiameter / 2
    readonly property alias problemCaption: problemText
    readonly property alias problemMark: warning

    function stepColor(index, state) {
        const normal = state === PageState.Normal
        if (index < currentStep) {
            return normal ? Colors.pastStep : Colors.pastDisabledStep
        }
        if (index === currentStep) {
            return normal ? Colors.currentStep : Colors.currentDisabledStep
        }
        return normal ? Colors.futureStep : Colors.futureDisabledStep
    }
    function updateJunction() {
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i)
            if (item && item.isCurrent) {
                junctionX = i * slotWidth + slotWidth / 2 + (problemAfterCurrentStep ? Sizes.stepWidth / 2 : 0)
                return
            }
        }
        junctionX = 0
    }

    implicitHeight: topInset + Sizes.currentStepDiameter + 3 * Sizes.smallMargin

    onWidthChanged: {
        if (stepsModel && Sizes.stepWidth > 0) {
            stepsModel.SetMaximumVisibleSteps(Math.floor(width / Sizes.stepWidth))
        }
        updateJunction()
    }
    onProblemAfterCurrentStepChanged: updateJunction()
    onSlotWidthChanged: updateJunction()
    onCurrentStepChanged: {
        // A fresh model, so that every delegate takes the new current step.
        repeater.model = null
        repeater.model = stepsModel
        updateJunction()
    }

    Rectangle {
        id: pastLine
        readonly property bool startsAtFirst: repeater.count > 0 && repeater.itemAt(0) && repeater.itemAt(0).stepIndex === 0
        visible: repeater.count > 0
        x: startsAtFirst ? steps.slotWidth / 2 : 0
        y: steps.centreY - height / 2
        width: Math.max(0, steps.junctionX - x)
        height: 2
        color: Colors.stepLine
    }
    Rectangle {
        id: futureLine
        readonly property var last: repeater.count > 0 ? repeater.itemAt(repeater.count - 1) : null
        readonly property bool endsAtLast: last !== null && steps.stepsModel
                                           && last.stepIndex + 1 === steps.stepsModel.CountAllSteps()
        visible: repeater.count > 0
        x: steps.junctionX
        y: steps.centreY - height / 2
        width: Math.max(0, (endsAtLast ? steps.width - steps.slotWidth / 2 : steps.width) - x)
        height: 2
        color: Colors.stepLine
    }

    Repeater {
        id: repeater
        model: steps.stepsModel
        onItemAdded: steps.updateJunction()

        delegate: Item {
            id: step
            readonly property int page: model.Step
            readonly property int stepIndex: model.StepIndex
            readonly property int stepState: model.StepState
            readonly property bool isCurrent: stepIndex === steps.currentStep
            readonly property real diameter: isCurrent ? Sizes.currentStepDiameter : Sizes.stepDiameter
            readonly property var configuration: PageConfigurator.getConfiguration(page)
            readonly property alias circle: circle

            x: index * steps.slotWidth
            width: steps.slotWidth
            height: steps.height

            Rectangle {
                id: circle
                x: step.width / 2 - Sizes.currentStepDiameter / 2
                y: steps.topInset + (Sizes.currentStepDiameter - step.diameter) / 2
                width: step.diameter
                height: step.diameter
                radius: step.diameter / 2
                color: steps.stepColor(step.stepIndex, step.stepState)
                border.width: 1
                border.color: step.isCurrent ? Colors.currentStep : Colors.pastStep

                Text {
                    anchors.centerIn: parent
                    text: step.stepIndex + 1
                    color: Colors.primaryButtonText
                    font.family: Fonts.clear
                    font.pointSize: Math.max(1, Sizes.font.m)
                    Accessible.ignored: true
                }
            }
            Text {
                anchors.top: parent.top
                anchors.topMargin: steps.topInset + Sizes.currentStepDiameter + Sizes.minimumMargin
                x: Sizes.minimumMargin
                width: step.width - 2 * Sizes.minimumMargin
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: step.configuration && step.configuration.stepName !== undefined ? step.configuration.stepName : ""
                color: Colors.text
                font.family: Fonts.clearLight
                font.pointSize: Math.max(1, Sizes.font.xs)
            }
        }
    }

    Item {
        id: problem
        visible: steps.problemAfterCurrentStep
        x: steps.junctionX - width / 2
        width: Math.max(warning.width, problemText.implicitWidth)
        height: steps.height

        Text {
            id: problemText
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            text: Texts.prerequisiteCheck
            color: Colors.warning
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
            Accessible.name: AccessibleNames.prerequisiteCheck
        }
        Image {
            id: warning
            anchors.horizontalCenter: parent.horizontalCenter
            y: steps.centreY - height / 2
            height: Sizes.stepDiameter / 2
            fillMode: Image.PreserveAspectFit
            source: "qrc:/img/alert-triangle-64x64.png"
        }
    }
}

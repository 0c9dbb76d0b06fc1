import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 800
    height: 200

    Component {
        id: stepsComponent
        Steps { width: 800 }
    }

    TestCase {
        name: "Steps"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerData.CurrentMode = InstallMode.Install
            installerData.ConfigurePageSequenceFromWelcome(InstallMode.Install, true)
        }

        function circles(steps) {
            const list = []
            for (let i = 0; i < steps.repeater.count; ++i) {
                list.push(steps.repeater.itemAt(i))
            }
            return list
        }

        function test_oneCirclePerStepTheCurrentOneLarger() {
            const steps = createTemporaryObject(stepsComponent, root)
            const model = installerData.WizardSteps
            verify(model.CountAllSteps() >= 3)
            compare(steps.repeater.count, model.CountAllSteps())
            const items = circles(steps)
            compare(items[0].page, InstallerPage.Welcome)
            compare(items[0].stepIndex, steps.currentStep)
            compare(items[0].diameter, Sizes.currentStepDiameter)
            compare(items[1].page, InstallerPage.Components)
            compare(items[1].diameter, Sizes.stepDiameter)
            compare(items[items.length - 1].page, InstallerPage.Install)

            model.GoNext()
            tryCompare(steps, "currentStep", 1)
            const moved = circles(steps)
            compare(moved[1].diameter, Sizes.currentStepDiameter)
            compare(moved[0].diameter, Sizes.stepDiameter)
            compare(steps.junctionX, steps.slotWidth * 1.5)
        }

        function test_theWarningSitsHalfAStepAfterTheCurrentOne() {
            const steps = createTemporaryObject(stepsComponent, root)
            compare(steps.currentStep, 0)
            compare(steps.junctionX, steps.slotWidth / 2, "the lines meet at the current circle")
            steps.problemAfterCurrentStep = true
            compare(steps.junctionX, steps.slotWidth / 2 + Sizes.stepWidth / 2)
        }

        // Without a sequence there is nothing to join: no circle, no line.
        function test_anEmptySequenceDrawsNoLine() {
            installerData.ConfigurePageSequenceFromWelcome(InstallMode.Install, true)
            const steps = createTemporaryObject(stepsComponent, root, { stepsModel: null })
            compare(steps.repeater.count, 0)
            verify(!steps.pastLine.visible)
            verify(!steps.futureLine.visible)
            steps.stepsModel = installerData.WizardSteps
            tryVerify(() => steps.repeater.count > 0)
            verify(steps.futureLine.visible && steps.futureLine.width > 0)
        }

        function rectOf(item) {
            return item.mapToItem(null, 0, 0, item.width, item.height)
        }
        function overlaps(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
        }

        // The caption and its mark stay clear of every circle, the current
        // one included, whichever step is current, on a narrow bar as well.
        function test_theWarningAndItsCaptionCoverNoCircle_data() {
            return [
                { tag: "first step, wide bar", width: 800, next: 0 },
                { tag: "second step, wide bar", width: 800, next: 1 },
                { tag: "second step, narrow bar", width: 4 * Sizes.stepWidth, next: 1 }
            ]
        }
        function test_theWarningAndItsCaptionCoverNoCircle(data) {
            const steps = createTemporaryObject(stepsComponent, root, { width: data.width })
            for (let i = 0; i < data.next; ++i) {
                installerData.WizardSteps.GoNext()
            }
            tryCompare(steps, "currentStep", data.next)
            steps.problemAfterCurrentStep = true
            waitForRendering(steps)
            const caption = rectOf(steps.problemCaption)
            const mark = rectOf(steps.problemMark)
            verify(caption.width > 0 && mark.width > 0)
            verify(caption.y + caption.height <= mark.y, "the caption stands above the mark")
            fuzzyCompare(caption.x + caption.width / 2, mark.x + mark.width / 2, 1)
            for (const item of circles(steps)) {
                const circle = rectOf(item.circle)
                verify(!overlaps(caption, circle), "caption over the circle of step " + (item.stepIndex + 1))
                verify(!overlaps(mark, circle), "mark over the circle of step " + (item.stepIndex + 1))
            }
        }
    }
}

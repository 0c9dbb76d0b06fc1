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
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root
    width: 1124
    height: 560

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "ProgressPage"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.ReleaseUserActionLock()
            installerData.CurrentMode = InstallMode.Install
            testSupport.setCurrentProduct("Product One", "2.0", "")
        }

        function page(mode) {
            installerData.CurrentMode = mode
            const component = Qt.createComponent("qrc:/qml/ProgressOverview.qml")
            compare(component.status, Component.Ready, component.errorString())
            const item = createTemporaryObject(component, root, { width: root.width, height: root.height })
            verify(item)
            item.init()
            return item
        }

        function test_eachModeHasItsHeadingAndBars_data() {
            return [
                { tag: "download", mode: InstallMode.Download, heading: Texts.downloadingInProgress,
                  accessible: AccessibleNames.downloadingInProgress, download: true, operations: true, list: false },
                { tag: "install", mode: InstallMode.Install, heading: Texts.installationInProgress,
                  accessible: AccessibleNames.installationInProgress, download: true, operations: true, list: true },
                { tag: "remove", mode: InstallMode.Remove, heading: Texts.removalInProgress,
                  accessible: AccessibleNames.removalInProgress, download: false, operations: true, list: true },
                { tag: "modify", mode: InstallMode.Modify, heading: Texts.modificationInProgress,
                  accessible: AccessibleNames.modificationInProgress, download: true, operations: true, list: true },
                { tag: "repair", mode: InstallMode.Repair, heading: Texts.repairInProgress,
                  accessible: AccessibleNames.repairInProgress, download: true, operations: true, list: true },
                { tag: "update", mode: InstallMode.Update, heading: Texts.downloadingProductUpdate,
                  accessible: "UnknownMode", download: true, operations: false, list: true },
                { tag: "no mode", mode: InstallMode.None, heading: "UnknownMode", accessible: "UnknownMode",
                  download: false, operations: true, list: true },
            ]
        }
        function test_eachModeHasItsHeadingAndBars(data) {
            const item = page(data.mode)
            compare(item.heading.text, data.heading)
            compare(item.heading.Accessible.name, data.accessible)
            compare(item.downloadBar.visible, data.download)
            compare(item.operationsBar.visible, data.operations)
            compare(item.componentArea.visible, data.list)
            if (data.mode === InstallMode.Download) {
                verify(item.componentArea.y + item.componentArea.height < item.height,
                       "without the list the column keeps its natural height")
            }
        }

        function test_theFirstBarFollowsDownloadAndVerification_data() {
            return [
                { tag: "downloading", emit: () => installerData.downloadProgressChanged("1.5 MB", "3 MB", "200 KB", 50),
                  left: Texts.downloaded + " " + Texts.portionFormat.arg("1.5 MB").arg("3 MB"),
                  right: Texts.bytesPerSecond.arg("200 KB"), percent: 50 },
                { tag: "download without a speed", emit: () => installerData.downloadProgressChanged("3 MB", "3 MB", "", 100),
                  left: Texts.downloaded + " " + Texts.portionFormat.arg("3 MB").arg("3 MB"), right: "", percent: 100 },
                // A payload still missing: no total the bytes have reached.
                { tag: "a payload still missing", emit: () => installerData.downloadProgressChanged("3 MB", "", "", 99),
                  left: Texts.downloaded + " 3 MB", right: "", percent: 99 },
                { tag: "verifying", emit: () => installerData.integrityCheckProgressChanged("payload.cup", 40),
                  left: Texts.verifyingFile.arg("payload.cup"), right: "40%", percent: 40 },
                { tag: "verified", emit: () => installerData.integrityCheckProgressChanged("payload.cup", 100),
                  left: Texts.verificationCompleted, right: "100%", percent: 100 },
            ]
        }
        function test_theFirstBarFollowsDownloadAndVerification(data) {
            const item = page(InstallMode.Install)
            const bar = item.downloadBar
            data.emit()
            compare(bar.leftLabel.text, data.left)
            compare(bar.rightLabel.text, data.right)
            compare(bar.progressPercentage, data.percent)
            fuzzyCompare(bar.filledPart.width, bar.width * data.percent / 100, 0.5)
            verify(bar.leftLabel.x + bar.leftLabel.width + Sizes.minimumMargin <= bar.rightLabel.x + 0.5,
                   "the left caption leaves room for the right one")
        }

        function test_theSecondBarFollowsTheOperations() {
            const item = page(InstallMode.Repair)
            const bar = item.operationsBar
            compare(bar.rightLabel.text, "0%")
            installerData.installOperationMessageChanged("Copying files")
            installerData.installationProgressChanged(42.7)
            compare(bar.leftLabel.text, "Copying files")
            compare(bar.rightLabel.text, "42%")
            fuzzyCompare(bar.filledPart.width, bar.width * 0.427, 0.5)
            compare(item.downloadBar.leftLabel.text, "", "the operations leave the first bar alone")
        }

        // Each operation that starts with a text of its own shows it; one
        // without (a rollback-only step) leaves the last caption.
        function test_theCaptionIsTheTextOfTheLastOperationThatHadOne() {
            testSupport.startInstallationOf(["Compiler"])
            const item = page(InstallMode.Install)
            const caption = item.operationsBar.leftLabel
            testSupport.beginOperation(0, "Protecting installation location...")
            compare(caption.text, "Protecting installation location...")
            testSupport.beginOperation(0)
            compare(caption.text, "Protecting installation location...")
            testSupport.beginOperation(0, "Installing Compiler")
            compare(caption.text, "Installing Compiler")
        }

        function test_theComponentListHasLinesOnlyWhenInstallingOrModifying_data() {
            return [
                { tag: "install", mode: InstallMode.Install, lines: ["Compiler", "Debugger"] },
                { tag: "modify", mode: InstallMode.Modify, lines: ["Compiler", "Debugger"] },
                { tag: "remove", mode: InstallMode.Remove, lines: [] },
                { tag: "repair", mode: InstallMode.Repair, lines: [] },
                { tag: "a component without title is named by its id", mode: InstallMode.Install,
                  names: ["Compiler", ""], lines: ["Compiler", "listed.1"] },
            ]
        }
        function test_theComponentListHasLinesOnlyWhenInstallingOrModifying(data) {
            testSupport.startInstallationOf(data.names === undefined ? ["Compiler", "Debugger"] : data.names)
            const item = page(data.mode)
            verify(item.componentArea.visible)
            compare(item.componentList.count, data.lines.length)
            item.componentList.forceLayout()
            for (let i = 0; i < data.lines.length; ++i) {
                compare(item.componentList.itemAtIndex(i).name, data.lines[i])
            }
        }

        // A modification lists what it changes, each with what happens to it,
        // and keeps that list while the installed states change under it: a
        // removed component is done once it is gone.
        function test_aModificationListsWhatItAddsAndRemoves() {
            testSupport.startModificationOf([{ name: "Dropped", installed: true },
                                             { name: "Kept", installed: true, selected: true },
                                             { name: "Added", selected: true },
                                             { name: "Left" }])
            const item = page(InstallMode.Modify)
            const list = item.componentList
            const lines = () => {
                list.forceLayout()
                const shown = []
                for (let i = 0; i < list.count; ++i) {
                    const line = list.itemAtIndex(i)
                    shown.push([line.nameText.text, line.nameText.Accessible.name, line.spinner.visible,
                                line.checkMark.visible])
                }
                return shown
            }
            const dropped = [Texts.removedComponent.arg("Dropped"), "Dropped (removed)"]
            const added = [Texts.addedComponent.arg("Added"), "Added (added)"]
            compare(lines(), [dropped.concat([false, false]), added.concat([false, false])])
            testSupport.beginOperation(0)
            compare(lines(), [dropped.concat([true, false]), added.concat([false, false])])
            testSupport.setInstalled(0, false)
            testSupport.beginOperation(0)
            compare(lines(), [dropped.concat([false, true]), added.concat([true, false])])
            testSupport.setInstalled(2, true)
            testSupport.beginOperation(0)
            testSupport.completeAction(ExecutionStatus.Success)
            compare(lines(), [dropped.concat([false, true]), added.concat([false, true])])
        }

        function test_aLongNameEndsInAnEllipsisWithinItsLine() {
            const longName = "A component with a name much longer than any line of the list could ever hold ".repeat(4)
            testSupport.startInstallationOf(["Compiler", longName])
            const item = page(InstallMode.Install)
            const list = item.componentList
            list.forceLayout()
            const line = list.itemAtIndex(1)
            waitForRendering(line)
            verify(line.nameText.truncated, "the name is elided")
            const right = line.nameText.mapToItem(list, line.nameText.width, 0).x
            verify(right <= list.width, "the name ends within the list: " + right + " > " + list.width)
            verify(!list.itemAtIndex(0).nameText.truncated, "a short name is whole")
        }

        function test_theLineBeingInstalledSpinsAndInstalledOnesAreChecked() {
            testSupport.startInstallationOf(["Compiler", "Debugger"])
            const item = page(InstallMode.Install)
            const list = item.componentList
            compare(list.count, 2)
            list.forceLayout()
            const first = list.itemAtIndex(0)
            const second = list.itemAtIndex(1)
            verify(!first.spinner.visible && !first.checkMark.visible, "nothing runs before the first operation")
            testSupport.beginOperation(0)
            tryCompare(first.spinner, "visible", true)
            verify(!first.checkMark.visible)
            verify(!second.spinner.visible)
            testSupport.beginOperation(1)
            tryCompare(first.checkMark, "visible", true)
            verify(!first.spinner.visible)
            verify(second.spinner.visible)
        }

        function test_theListScrollsToTheLineBeingInstalled() {
            const names = []
            for (let i = 0; i < 40; ++i) {
                names.push("Component " + i)
            }
            testSupport.startInstallationOf(names)
            const item = page(InstallMode.Install)
            const list = item.componentList
            list.forceLayout()
            compare(list.contentY, list.originY)
            testSupport.beginOperation(30)
            tryVerify(() => {
                const line = list.itemAtIndex(30)
                return line !== null && line.beingInstalled && line.y >= list.contentY
                    && line.y + line.height <= list.contentY + list.height
            }, 5000, "line 30, far below the first view, is in sight")
        }

        function test_theSpinnerDrawsItsArcFromTheTopClockwise() {
            const component = Qt.createComponent("qrc:/qml/ProgressCircle.qml")
            compare(component.status, Component.Ready, component.errorString())
            const circle = createTemporaryObject(component, root, { size: 100, lineThickness: 10, fillValue: 0.25,
                                                                    mainColor: "#ff0000", backgroundColor: "#0000ff",
                                                                    visible: false })
            circle.visible = true
            tryVerify(() => {
                const image = grabImage(circle)
                // radius 40 around (50, 50): the top, the right and the bottom of the ring
                return Qt.colorEqual(image.pixel(50, 10), "#ff0000") && Qt.colorEqual(image.pixel(10, 50), "#0000ff")
                    && Qt.colorEqual(image.pixel(50, 90), "#0000ff") && Qt.colorEqual(image.pixel(79, 21), "#ff0000")
            }, 5000, "a quarter arc in the main colour from the top, the rest of the ring in the background colour")
        }

        // The retried file is named as the user knows it: its
        // percent-encoding decoded once, and a name that holds a marker
        // after decoding ("%2") is not filled in again.
        function test_aRetriedFileIsNamedDecodedOnce() {
            const item = page(InstallMode.Install)
            const cases = [
                ["https://downloads.example/payloads/c%2B%2B-tools.zip", "c++-tools.zip"],
                ["https://downloads.example/payloads/50%252.zip?x=%31", "50%2.zip"],
                ["https://downloads.example/payloads/bad%E0%A4%A.zip", "bad%E0%A4%A.zip"],
            ]
            for (const [url, name] of cases) {
                installerData.downloadRetryScheduled(url, "", 2, 3, 10)
                const expected = Texts.downloadRetryWaiting.replace("%1", "\u0001").replace("%2", "2")
                    .replace("%3", "3").replace("%4", "10").replace("\u0001", name)
                compare(item.retryState.text, expected, url)
                installerData.payloadDownloaded(url)
            }
        }

        // A file the download tries again is told under the first bar: which
        // file, which try of how many, how long it still waits and why the
        // last try failed. The line goes once that file has arrived, when
        // the retry question takes over, and when the action has ended.
        function test_aRetriedDownloadTellsItsState() {
            const item = page(InstallMode.Install)
            const url = "https://downloads.example/payloads/debugger.cup?token=7"
            compare(item.retryState.visible, false)
            installerData.downloadRetryScheduled(url, "The server answered 404 Not Found.", 2, 3, 1)
            verify(item.retryState.visible)
            compare(item.retryState.text, Texts.downloadRetryWaiting.arg("debugger.cup").arg(2).arg(3).arg(1))
            compare(item.retryState.Accessible.name,
                    AccessibleNames.downloadRetryWaiting.arg("debugger.cup").arg(2).arg(3).arg(1))
            verify(item.retryReasonText.visible)
            compare(item.retryReasonText.text, "The server answered 404 Not Found.")
            tryVerify(() => item.retryState.y > item.downloadBar.y, 5000, "under the first bar")
            tryCompare(item.retryState, "text", Texts.downloadRetryRunning.arg("debugger.cup").arg(2).arg(3), 5000,
                       "once the wait is over the line says the try runs")
            installerData.payloadDownloaded("https://downloads.example/payloads/other.cup")
            verify(item.retryState.visible, "another file's arrival says nothing of this one")
            installerData.payloadDownloaded(url)
            verify(!item.retryState.visible)
            verify(!item.retryReasonText.visible)

            installerData.downloadRetryScheduled(url, "", 3, 3, 10)
            verify(item.retryState.visible)
            verify(!item.retryReasonText.visible, "no reason, no line for it")
            testSupport.failDownload(url)
            tryCompare(item.retryPopup, "opened", true)
            verify(!item.retryState.visible, "the retry question takes over")

            installerData.downloadRetryScheduled(url, "", 2, 3, 10)
            verify(item.retryState.visible)
            testSupport.completeAction(ExecutionStatus.Cancel)
            verify(!item.retryState.visible, "an ended action has no retry to tell of")
        }

        // A program the run waits on because someone stopped it is told
        // under the operations, the newest of several; the line goes as each
        // goes on, and once the action has ended.
        function test_aStoppedProgramTheRunWaitsOnIsTold() {
            const item = page(InstallMode.Install)
            const line = item.stoppedProgramState
            compare(line.visible, false)
            testSupport.stopProgram("/bin/sh /opt/product/after.sh", 4711)
            verify(line.visible)
            const first = Texts.runWaitsOnStoppedProgram.replace(/%1/g, "/bin/sh /opt/product/after.sh")
                                                         .replace(/%2/g, "4711")
            compare(line.text, first)
            verify(line.text.indexOf("kill -CONT 4711") >= 0, line.text)
            compare(line.Accessible.name, AccessibleNames.runWaitsOnStoppedProgram
                    .replace(/%1/g, "/bin/sh /opt/product/after.sh").replace(/%2/g, "4711"))
            tryVerify(() => line.y > item.operationsBar.y, 5000, "under the operations")

            testSupport.stopProgram("/opt/backend/stowkeeper", 4000)
            verify(line.text.indexOf("(process 4000)") >= 0, "the newest is told: " + line.text)
            testSupport.continueProgram(4000)
            compare(line.text, first, "the one still stopped is told again")
            testSupport.continueProgram(4712)
            compare(line.text, first, "another process says nothing of this one")
            testSupport.continueProgram(4711)
            verify(!line.visible)

            testSupport.stopProgram("/bin/sh /opt/product/after.sh", 4711)
            verify(line.visible)
            testSupport.completeAction(ExecutionStatus.Fail)
            verify(!line.visible, "an ended action waits on nothing")
        }

        function test_aFailedDownloadOffersARetry() {
            const item = page(InstallMode.Install)
            const popup = item.retryPopup
            testSupport.failDownload("https://downloads.example/payload.cup")
            tryCompare(popup, "opened", true)
            compare(popup.messageHeader, Texts.failedToDownloadFile)
            compare(popup.bodyText, "https://downloads.example/payload.cup")
            const resumes = testSupport.callCount("ResumeInstallation")
            mouseClick(popup.retryButton)
            compare(testSupport.callCount("ResumeInstallation"), resumes + 1)
            tryCompare(popup, "visible", false)

            const quit = createTemporaryObject(spyComponent, root, { target: item, signalName: "quitRequested" })
            testSupport.failDownload("https://downloads.example/other.cup")
            tryCompare(popup, "opened", true)
            mouseClick(popup.quitButton)
            compare(quit.count, 1)
            compare(quit.signalArguments[0][0], true, "quitting after a failed download asks nothing more")
            compare(testSupport.callCount("ResumeInstallation"), resumes + 1)
        }
    }
}

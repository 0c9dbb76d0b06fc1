import QtQuick
import QtQuick.Controls
import Zolva.InstallerEnums 1.0
import "Constants"

// The page of a running action: the download and verification of payloads,
// the operations themselves and, for installations, the selected components
// with the one being installed marked; for modifications, the components
// they add and remove.
ContentBase {
    id: page

    readonly property int mode: installerData.CurrentMode
    readonly property bool downloadMode: mode === InstallMode.Download
    readonly property bool listsComponents: mode === InstallMode.Install || mode === InstallMode.Modify
    readonly property alias steps: steps
    readonly property alias heading: heading
    readonly property alias downloadBar: downloadBar
    readonly property alias operationsBar: operationsBar
    readonly property alias componentArea: componentArea
    readonly property alias componentList: componentList
    readonly property alias retryPopup: retryPopup
    readonly property alias resultRoom: resultRoom
    // The words of the action's end once it has ended (empty while it runs).
    property string endedHeading: ""
    // The window was asked to stop the action (by the user, or by a signal
    // that nobody answers): until it ends the page says that it stops and
    // what the stop does.
    property bool stopping: false
    property bool stoppedBySignal: false
    readonly property bool showsStopping: stopping && endedHeading === "" && results.stopping(mode) !== ""
    readonly property alias stoppingNote: stoppingNote
    // Room for a box the window shows over the page (the result once the
    // action has ended, or the question before cancelling), and where it
    // begins: the bars give way to it while it shows, so that the box covers
    // nothing of the page.
    property real resultRoomHeight: 0
    readonly property real resultRoomY: column.y + resultRoom.y
    readonly property ActionResultTexts results: ActionResultTexts {}
    // A failed file the download tries again: its address, what went wrong,
    // the coming try of all tries and the seconds it still waits (0 once the
    // try runs). Empty address: no retry to tell of.
    property string retryUrl: ""
    property string retryReason: ""
    property int retryAttempt: 0
    property int retryAttempts: 0
    property int retrySecondsLeft: 0
    readonly property alias retryState: retryState
    readonly property alias retryReasonText: retryReasonText
    // The stopped programs the run waits on, as the installer told them
    // ({ pid, program }, the newest last); one that was continued or ended
    // goes, and none is left once the action has ended.
    property var stoppedPrograms: []
    readonly property alias stoppedProgramState: stoppedProgramState

    // The file's name as the user knows it: its percent-encoding decoded
    // once ("c%2B%2B-tools.zip" is "c++-tools.zip").
    function fileNameOf(url) {
        const path = url.split("?")[0]
        const encoded = path.substring(path.lastIndexOf("/") + 1)
        let name = encoded
        try {
            name = decodeURIComponent(encoded)
        } catch (malformed) {
            name = encoded
        }
        return name !== "" ? name : url
    }
    // The markers "%1", "%2", ... of `text` filled in one pass: a value that
    // holds a marker itself (a name with "%2" in it) is not filled again.
    function filledIn(text, values) {
        return text.replace(/%(\d+)/g, function (marker, number) {
            const index = Number(number) - 1
            return index >= 0 && index < values.length ? String(values[index]) : marker
        })
    }
    function retryText(texts) {
        if (retryUrl === "") {
            return ""
        }
        const name = fileNameOf(retryUrl)
        return retrySecondsLeft > 0
                ? filledIn(texts.downloadRetryWaiting, [name, retryAttempt, retryAttempts, retrySecondsLeft])
                : filledIn(texts.downloadRetryRunning, [name, retryAttempt, retryAttempts])
    }
    function stoppedProgramText(texts) {
        if (stoppedPrograms.length === 0) {
            return ""
        }
        const newest = stoppedPrograms[stoppedPrograms.length - 1]
        return filledIn(texts.runWaitsOnStoppedProgram, [newest.program, newest.pid])
    }
    function clearRetry() {
        retryCountdown.stop()
        retryUrl = ""
        retryReason = ""
    }

    function headingText() {
        switch (mode) {
        case InstallMode.Download: return Texts.downloadingInProgress
        case InstallMode.Install: return Texts.installationInProgress
        case InstallMode.Remove: return Texts.removalInProgress
        case InstallMode.Modify: return Texts.modificationInProgress
        case InstallMode.Repair: return Texts.repairInProgress
        case InstallMode.Update: return Texts.downloadingProductUpdate
        default: return qsTr("UnknownMode")
        }
    }
    function accessibleHeadingText() {
        switch (mode) {
        case InstallMode.Download: return AccessibleNames.downloadingInProgress
        case InstallMode.Install: return AccessibleNames.installationInProgress
        case InstallMode.Remove: return AccessibleNames.removalInProgress
        case InstallMode.Modify: return AccessibleNames.modificationInProgress
        case InstallMode.Repair: return AccessibleNames.repairInProgress
        default: return "UnknownMode"
        }
    }

    // Brings the line being installed into sight; its delegate may not
    // exist yet when it lies outside the view.
    function showLineBeingInstalled() {
        const model = componentList.model
        if (!model) {
            return
        }
        for (let row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row, 0), beingInstalledRole)) {
                componentList.positionViewAtIndex(row, ListView.Contain)
                return
            }
        }
    }

    // The component models' role of the line being installed.
    readonly property int beingInstalledRole: 272

    objectName: "ProgressOverview"

    Connections {
        target: installerData
        function onDownloadProgressChanged(current, total, speed, progress) {
            // Without a total, what has arrived is all the bar can tell.
            downloadBar.leftText = Texts.downloaded + " "
                                   + (total !== "" ? Texts.portionFormat.arg(current).arg(total) : current)
            downloadBar.rightText = speed !== "" ? Texts.bytesPerSecond.arg(speed) : ""
            downloadBar.progressPercentage = progress
        }
        function onIntegrityCheckProgressChanged(filePath, progress) {
            downloadBar.leftText = progress === 100 ? Texts.verificationCompleted : Texts.verifyingFile.arg(filePath)
            downloadBar.progressPercentage = progress
            downloadBar.rightText = Math.floor(progress) + "%"
        }
        function onInstallationProgressChanged(percentage) {
            operationsBar.progressPercentage = percentage
        }
        function onInstallOperationMessageChanged(message) {
            operationsBar.leftText = message
        }
        function onCurrentOperationIndexChanged() {
            page.showLineBeingInstalled()
        }
        function onInstallActionCompleted(product, action, status) {
            page.endedHeading = page.results.heading(action, status)
            page.clearRetry()
            page.stoppedPrograms = []
        }
        function onRunWaitsOnStoppedProgram(program, pid) {
            page.stoppedPrograms = page.stoppedPrograms.filter(told => told.pid !== pid)
                                                       .concat([{ pid: pid, program: program }])
        }
        function onRunNoLongerWaitsOnStoppedProgram(pid) {
            page.stoppedPrograms = page.stoppedPrograms.filter(told => told.pid !== pid)
        }
        function onDownloadRetryScheduled(url, reason, attempt, attempts, seconds) {
            page.retryUrl = url
            page.retryReason = reason
            page.retryAttempt = attempt
            page.retryAttempts = attempts
            page.retrySecondsLeft = seconds
            if (seconds > 0) {
                retryCountdown.restart()
            }
        }
        function onPayloadDownloaded(url) {
            if (url === page.retryUrl) {
                page.clearRetry()
            }
        }
        function onFileDownloadFailed(url) {
            page.clearRetry()
            retryPopup.messageHeader = Texts.failedToDownloadFile
            retryPopup.accessibleMessageHeader = AccessibleNames.failedToDownloadFile
            retryPopup.bodyText = url
            retryPopup.open()
        }
    }

    Steps {
        id: steps
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Column {
        id: column
        anchors.top: steps.bottom
        anchors.topMargin: Sizes.midMargin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Sizes.progressWidgetMargin
        anchors.rightMargin: Sizes.progressWidgetMargin
        height: page.downloadMode ? implicitHeight : Math.max(0, page.height - y)
        spacing: Sizes.smallMargin

        Text {
            id: heading
            width: parent.width
            text: page.endedHeading !== "" ? page.endedHeading
                : page.showsStopping ? page.results.stopping(page.mode) : page.headingText()
            Accessible.role: Accessible.Heading
            Accessible.name: page.endedHeading !== "" ? page.endedHeading
                           : page.showsStopping ? page.results.accessibleStopping(page.mode)
                                                : page.accessibleHeadingText()
            wrapMode: Text.WordWrap
            color: Colors.text
            font.family: Fonts.clear
            font.bold: true
            font.pointSize: Math.max(1, Sizes.font.xxl)
        }
        Text {
            id: stoppingNote
            width: parent.width
            visible: page.showsStopping && !resultRoom.visible
            text: page.results.stoppingDetails(page.mode) + (page.stoppedBySignal ? " " + Texts.stoppedBySignal : "")
            Accessible.role: Accessible.StaticText
            Accessible.name: page.results.accessibleStoppingDetails(page.mode)
                             + (page.stoppedBySignal ? " " + AccessibleNames.stoppedBySignal : "")
            wrapMode: Text.Wrap
            color: Colors.text
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Item {
            id: resultRoom
            width: parent.width
            height: page.resultRoomHeight
            visible: page.resultRoomHeight > 0
        }
        ProgressWidget {
            id: downloadBar
            width: parent.width
            visible: !resultRoom.visible
                     && (page.mode === InstallMode.Install || page.mode === InstallMode.Modify
                         || page.mode === InstallMode.Repair || page.downloadMode || page.mode === InstallMode.Update)
        }
        Text {
            id: retryState
            width: parent.width
            visible: text !== "" && !resultRoom.visible
            textFormat: Text.PlainText
            text: page.retryText(Texts)
            Accessible.role: Accessible.StaticText
            Accessible.name: page.retryText(AccessibleNames)
            wrapMode: Text.Wrap
            color: Colors.warning
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Text {
            id: retryReasonText
            width: parent.width
            visible: retryState.visible && text !== ""
            textFormat: Text.PlainText
            text: page.retryReason
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Colors.subtext
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
        ProgressWidget {
            id: operationsBar
            width: parent.width
            visible: !resultRoom.visible && page.mode !== InstallMode.Update
            rightText: Math.floor(progressPercentage) + "%"
        }
        Text {
            id: stoppedProgramState
            width: parent.width
            visible: text !== "" && !resultRoom.visible
            textFormat: Text.PlainText
            text: page.stoppedProgramText(Texts)
            Accessible.role: Accessible.StaticText
            Accessible.name: page.stoppedProgramText(AccessibleNames)
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: Colors.warning
            font.family: Fonts.clear
            font.pointSize: Math.max(1, Sizes.font.s)
        }
        Item {
            id: componentArea
            width: parent.width
            height: Math.max(0, column.height - y)
            visible: !page.downloadMode

            InstallerScrollview {
                anchors.fill: parent
                anchors.topMargin: Sizes.midMargin - column.spacing

                ListView {
                    id: componentList
                    model: page.listsComponents ? installerData.SelectedComponents : null
                    spacing: Sizes.minimumMargin
                    delegate: Row {
                        id: line

                        required property int index
                        required property var model
                        readonly property string name: model.Name
                        readonly property bool installed: model.IsInstalled
                        // A modification lists what it adds and what it
                        // removes; a removed component is done once it is no
                        // longer installed.
                        readonly property bool removal: model.IsRemoval === true
                        readonly property bool done: installed !== removal
                        function shownName(texts) {
                            return removal ? texts.removedComponent.arg(name)
                                           : page.mode === InstallMode.Modify ? texts.addedComponent.arg(name) : name
                        }
                        // Nothing is being installed any more once the action has ended.
                        readonly property bool beingInstalled: model.IsBeingInstalled && page.endedHeading === ""
                        readonly property alias checkMark: checkMark
                        readonly property alias spinner: spinner
                        readonly property alias nameText: nameText

                        width: ListView.view ? ListView.view.width : 0

                        spacing: Sizes.minimumMargin

                        Item {
                            width: Sizes.sizeProgressOverview
                            height: Sizes.sizeProgressOverview
                            ScaledImage {
                                id: checkMark
                                anchors.centerIn: parent
                                visible: line.done
                                source: "qrc:/img/check-48x48.png"
                            }
                            ProgressCircle {
                                id: spinner
                                anchors.centerIn: parent
                                visible: line.beingInstalled
                                fillValue: 0.3
                                size: Sizes.sizeProgressOverview
                                lineThickness: Sizes.lineThicknessProgressOverview
                                RotationAnimation on rotation {
                                    running: line.beingInstalled
                                    loops: Animation.Infinite
                                    from: 0
                                    to: 360
                                    duration: 1000
                                }
                            }
                        }
                        Text {
                            id: nameText
                            anchors.verticalCenter: parent.verticalCenter
                            // A long name ends in an ellipsis rather than cut off mid-letter.
                            width: Math.max(0, line.width - Sizes.sizeProgressOverview - line.spacing)
                            elide: Text.ElideRight
                            text: line.shownName(Texts)
                            textFormat: Text.PlainText
                            Accessible.name: line.shownName(AccessibleNames)
                            color: Colors.text
                            font.family: Fonts.clearLight
                            font.pointSize: Math.max(1, Sizes.font.s)
                        }
                    }
                }
            }
        }
    }

    Timer {
        id: retryCountdown
        interval: 1000
        repeat: true
        onTriggered: {
            page.retrySecondsLeft = Math.max(0, page.retrySecondsLeft - 1)
            if (page.retrySecondsLeft === 0) {
                stop()
            }
        }
    }

    DownloadRetryPopup {
        id: retryPopup
        maxWidth: Math.max(0, page.width - 2 * Sizes.largeMargin)
        onRetryRequested: installerData.ResumeInstallation()
        onQuitRequested: page.quitRequested(true)
    }
}

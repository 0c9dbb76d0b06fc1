import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Zolva.InstallerEnums 1.0
import "Constants"

// The installer's window: header, one page with its footer, the popups, and
// the reactions to what the installer reports. Pages change only through
// loadPageContent().
Window {
    id: mainWindow

    property int borderWidth: 1
    property bool shouldClose: false
    property bool keyboardControl: false
    property bool currentPageDashboard: false
    readonly property bool useSystemWindowHeader: Qt.platform.os === "osx"
    readonly property bool isWindows: Qt.platform.os === "windows"
    property int stateToRestore: -1
    property int currentPage: InstallerPage.Undefined
    // The user asked to stop the running action: a success that follows
    // means the stop came after its last change.
    property bool stopAsked: false
    // A signal asked the installer to end: nobody is there to answer, so
    // the window closes once the action has ended instead of showing its
    // result.
    property bool stoppedBySignal: false
    readonly property bool actionRuns: installerData.InstallActionInProgress
    readonly property bool closeAllowed: installerData.RollbackAvailable || !actionRuns

    readonly property alias content: contentLoader
    readonly property alias footer: footerLoader
    readonly property alias header: header
    readonly property alias successPopup: successPopup
    readonly property alias successWithErrorsPopup: successWithErrorsPopup
    readonly property alias exitConfirmation: exitConfirmation
    readonly property alias actionConfirmation: actionConfirmation
    readonly property alias warningPopup: warningPopup
    readonly property alias textInputPopup: textInputPopup
    readonly property alias eulaPopup: eulaPopup
    readonly property alias dependencyWarning: dependencyWarning
    readonly property alias busyOverlay: busyOverlay

    function productLine(product) {
        if (!product) {
            return ""
        }
        return Texts.productDisplayFormat.arg(product.GetName()).arg(product.GetVersion())
    }

    function loadPageContent(page) {
        const configuration = PageConfigurator.getConfiguration(page)
        if (configuration === undefined) {
            return
        }
        mouseHelper.OverrideCursor(Qt.WaitCursor)
        const instance = installerData.CurrentInstanceId
        if (page === InstallerPage.Dashboard) {
            header.title = instance !== "" ? Texts.installedProductsInstance.arg(instance) : Texts.installedProducts
            header.accessibleTitle = instance !== "" ? AccessibleNames.installedProductsInstance.arg(instance)
                                                     : AccessibleNames.installedProducts
            currentPageDashboard = true
        } else {
            const product = installerData.CurrentProduct
            if (!product) {
                header.title = ""
                header.accessibleTitle = ""
            } else if (instance !== "") {
                header.title = Texts.productDisplayFormatInstance.arg(product.GetName()).arg(product.GetVersion())
                                                                 .arg(instance)
                header.accessibleTitle = AccessibleNames.productDisplayFormatInstance.arg(product.GetName())
                                                        .arg(product.GetVersion()).arg(instance)
            } else {
                header.title = productLine(product)
                header.accessibleTitle = AccessibleNames.productDisplayFormat.arg(product.GetName())
                                                        .arg(product.GetVersion())
            }
            currentPageDashboard = false
        }
        currentPage = page
        // A page is created anew on every load, even when it is already shown.
        contentLoader.source = ""
        contentLoader.source = configuration.component
        footerLoader.source = ""
        footerLoader.source = configuration.footer
        settleFocusOnPage()
        installerExecutor.ReleaseUserActionLock()
        mouseHelper.RestoreCursor()
    }

    // The first control of the page that Tab reaches (the one the page
    // names, else the first one enabled), else the footer's; null when
    // neither has one.
    function firstFocusItem() {
        for (const holder of [contentLoader.item, footerLoader.item]) {
            const found = holder ? focusChain.firstOf(holder, holder.firstItemInFocusChain()) : null
            if (found) {
                return found
            }
        }
        return null
    }
    function lastFocusItem() {
        for (const holder of [footerLoader.item, contentLoader.item]) {
            const found = holder ? focusChain.lastOf(holder, holder.lastItemInFocusChain()) : null
            if (found) {
                return found
            }
        }
        return null
    }
    function holds(outer, item) {
        for (let up = item; up; up = up.parent) {
            if (up === outer) {
                return true
            }
        }
        return false
    }
    // After a page change the focus is on the new page: on the control its
    // init() chose, else, under keyboard control, on its first control;
    // otherwise on the default item, from which Tab starts with the page. It
    // never stays with the window's own buttons or on a control of the page
    // that is gone. An open popup keeps its focus.
    function settleFocusOnPage() {
        const focused = mainWindow.activeFocusItem
        if (focused && (holds(contentLoader.item, focused) || holds(footerLoader.item, focused)
                        || holds(Overlay.overlay, focused))) {
            return
        }
        const first = keyboardControl ? firstFocusItem() : null
        if (first) {
            first.forceActiveFocus(Qt.TabFocusReason)
        } else {
            defaultFocus.forceActiveFocus()
        }
    }

    function showGeneralWarning(headerText, body, copiable) {
        warningPopup.messageHeader = headerText
        warningPopup.accessibleMessageHeader = headerText
        warningPopup.bodyText = body
        warningPopup.canCopyValue = copiable
        warningPopup.open()
    }

    function closeWithoutConfirmation() {
        shouldClose = true
        close()
    }

    function showInstalledProducts() {
        installerData.ReloadInstaller()
        loadPageContent(InstallerPage.Dashboard)
    }

    function openGetStarted() {
        const link = installerData.GetInfoLink(installerData.CurrentProduct)
        if (!installerData.OpenExternalUrl(link)) {
            showGeneralWarning(Texts.cannotOpenUrl, link.toString(), true)
        }
        installerData.OpenGetStartedGuide = false
    }

    function showFirstPage() {
        showFirstPageContent()
        // What the start finished of removals that earlier runs began and
        // did not end.
        const notes = installerExecutor.CutShortNotes
        if (notes !== undefined && notes.length > 0) {
            showGeneralWarning(Texts.earlierRunsFinished, notes.join("\n"), false)
        }
    }
    function showFirstPageContent() {
        if (!installerExecutor.IsPackageValid) {
            loadPageContent(InstallerPage.InstallationFail)
            installerExecutor.SetExitCode(ReturnCode.Error)
        } else if (installerExecutor.IsAfterLoadingPrerequisitesExists) {
            installerData.ConfigurePageSequenceFromStartup(installerData.CurrentMode)
            loadPageContent(InstallerPage.PrerequisitesAfterLoading)
            installerExecutor.SetExitCode(installerData.CriticalPrerequisites.length > 0 ? ReturnCode.Error
                                                                                         : ReturnCode.Cancel)
        } else {
            installerExecutor.SetExitCode(ReturnCode.Cancel)
            if (installerExecutor.IsProductSpecified && installerData.CurrentMode === InstallMode.Install) {
                loadPageContent(InstallerPage.Welcome)
            } else {
                loadPageContent(InstallerPage.Dashboard)
            }
        }
    }

    // A signal (Ctrl+C at the terminal, the system ending the session) asks
    // the installer to end: a running action is cancelled as the question's
    // stop does it, and the page says so; without one the window closes at
    // once. Whether an action is being stopped.
    function stopOnSignal() {
        if (!actionRuns) {
            closeWithoutConfirmation()
            return false
        }
        exitConfirmation.close()
        stoppedBySignal = true
        if (!stopAsked) {
            stopAsked = true
            installerData.StartRollback()
        }
        return true
    }

    function actionCompleted(product, action, status) {
        exitConfirmation.close()
        shouldClose = false
        const stopped = stopAsked
        stopAsked = false
        if (stoppedBySignal) {
            closeWithoutConfirmation()
            return
        }
        successPopup.cancelStatus = status === ExecutionStatus.Cancel
        const fromDashboard = installerData.IsActionFromDashboard()
        const mode = installerData.CurrentMode
        switch (status) {
        case ExecutionStatus.Success:
            successPopup.messageHeader = results.heading(action, status)
            successPopup.accessibleMessageHeader = successPopup.messageHeader
            successPopup.productDisplay = productLine(product)
            successPopup.messageFooter = action === InstallMode.Update ? Texts.willRestart
                                       : stopped ? Texts.cancelAfterLastChange : ""
            if (mode === InstallMode.Download && !fromDashboard) {
                setResultButton(Texts.quitButton, AccessibleNames.quitButton, closeWithoutConfirmation)
            } else if (mode === InstallMode.Update) {
                setResultButton(Texts.installButton, AccessibleNames.installButton, function () {
                    installerData.RestartWithUpdate()
                    closeWithoutConfirmation()
                })
            } else {
                setResultButton(Texts.goToInstalledProducts, AccessibleNames.goToInstalledProducts,
                                showInstalledProducts)
            }
            successPopup.open()
            break
        case ExecutionStatus.Fail:
        case ExecutionStatus.Rollback:
            loadPageContent(InstallerPage.InstallationFail)
            break
        case ExecutionStatus.SuccessWithFail:
            successWithErrorsPopup.messageHeader = results.heading(action, status)
            successWithErrorsPopup.accessibleMessageHeader = successWithErrorsPopup.messageHeader
            successWithErrorsPopup.productDisplay = productLine(product)
            successWithErrorsPopup.open()
            break
        case ExecutionStatus.Cancel:
            successPopup.messageHeader = results.heading(action, status)
            successPopup.accessibleMessageHeader = successPopup.messageHeader
            successPopup.productDisplay = productLine(product)
            successPopup.messageFooter = results.cancelDetails(action)
            if (fromDashboard) {
                if (mode === InstallMode.Update) {
                    installerData.ResumeDownloadProductUpdate()
                }
                setResultButton(Texts.goToInstalledProducts, AccessibleNames.goToInstalledProducts,
                                showInstalledProducts)
            } else {
                setResultButton(Texts.quitButton, AccessibleNames.quitButton, closeWithoutConfirmation)
            }
            if (mode !== InstallMode.Update) {
                successPopup.open()
            }
            break
        default:
            break
        }
    }

    // A box over the progress page (a result, or the question before
    // cancelling) stands where the page keeps room for it, in place of its
    // bars, so that it hides no line of the page; elsewhere it stands in the
    // window's middle.
    function placeBoxOnPage(popup) {
        const page = contentLoader.item
        if (page && page.resultRoomY !== undefined) {
            page.resultRoomHeight = Qt.binding(() => popup.height)
            popup.placedY = Qt.binding(() => contentLoader.y + page.resultRoomY)
        } else {
            popup.placedY = -1
        }
    }
    function releaseBoxOnPage(popup) {
        popup.placedY = -1
        const page = contentLoader.item
        if (page && page.resultRoomHeight !== undefined) {
            page.resultRoomHeight = 0
        }
    }

    property var resultHandler
    function setResultButton(text, accessibleText, handler) {
        successPopup.functionalButtonText = text
        successPopup.accessibleFunctionalButtonText = accessibleText
        resultHandler = handler
    }

    readonly property ActionResultTexts results: ActionResultTexts {}

    function requestProductAction(data) {
        const product = data.product
        const action = data.action
        if (action === InstallMode.Remove || action === InstallMode.Repair) {
            const removing = action === InstallMode.Remove
            const what = removing ? Texts.removeThisProduct : Texts.repairThisProduct
            const accessibleWhat = removing ? AccessibleNames.removeThisProduct : AccessibleNames.repairThisProduct
            actionConfirmation.headerText = Texts.actionConfirmationHeader.arg(what)
            actionConfirmation.accessibleHeaderText = AccessibleNames.actionConfirmationHeader.arg(accessibleWhat)
            actionConfirmation.details = removing ? Texts.thisActionCannotBeReversed : ""
            actionConfirmation.accessibleDetails = removing ? AccessibleNames.thisActionCannotBeReversed : ""
            actionConfirmation.confirmText = removing ? Texts.actions.remove : Texts.actions.repair
            actionConfirmation.accessibleConfirmText = removing ? AccessibleNames.actions.remove
                                                                : AccessibleNames.actions.repair
            actionConfirmation.removeAction = removing
            actionConfirmation.confirmCallback = function () {
                if (installerExecutor.AcquireUserActionLock(removing ? "RemoveAction" : "RepairAction")) {
                    installerData.StartProductAction(product, action)
                }
            }
            actionConfirmation.open()
            return
        }
        if (installerExecutor.AcquireUserActionLock(data.text + "Action")) {
            installerData.StartProductAction(product, action)
        }
    }

    function requestLocationChange(show) {
        const downloading = installerData.CurrentMode === InstallMode.Download
        textInputPopup.dialogHeader = downloading ? Texts.downloadLocation : Texts.installationLocation
        textInputPopup.accessibleDialogHeader = downloading ? AccessibleNames.downloadLocation
                                                            : AccessibleNames.installationLocation
        textInputPopup.dialogText = downloading ? Texts.specifyDownloadDir : Texts.specifyInstallDir
        textInputPopup.accessibleDialogText = downloading ? AccessibleNames.specifyDownloadDir
                                                          : AccessibleNames.specifyInstallDir
        textInputPopup.buttonText = Texts.ok
        textInputPopup.accessibleButtonText = AccessibleNames.ok
        if (show && !textInputPopup.visible) {
            textInputPopup.inputText = downloading ? installerData.DownloadLocation : installerData.InstallationLocation
        }
        textInputPopup.buttonCallback = function () {
            if (downloading) {
                installerData.DownloadLocation = textInputPopup.inputText
            } else {
                installerData.InstallationLocation = textInputPopup.inputText
            }
        }
        textInputPopup.visible = show
    }

    function requestLicenceFileName() {
        textInputPopup.dialogHeader = Texts.saveFileAs
        textInputPopup.accessibleDialogHeader = AccessibleNames.saveFileAs
        textInputPopup.dialogText = Texts.specifyFilename
        textInputPopup.accessibleDialogText = AccessibleNames.specifyFilename
        textInputPopup.buttonText = Texts.saveButton
        textInputPopup.accessibleButtonText = AccessibleNames.saveButton
        textInputPopup.inputText = installerData.GetEulaDefaultSavePath()
        textInputPopup.buttonCallback = function () {
            const path = textInputPopup.inputText
            if (installerData.SaveEulaAs(path)) {
                textInputPopup.close()
            } else {
                showGeneralWarning(Texts.saveFileError, path, false)
            }
        }
        textInputPopup.open()
    }

    width: Sizes.windowDefaultWidth
    height: Sizes.windowDefaultHeight
    minimumWidth: useSystemWindowHeader ? Sizes.windowMinimumWidth : 0
    minimumHeight: useSystemWindowHeader ? Sizes.windowMinimumHeight : 0
    flags: useSystemWindowHeader ? Qt.Window : (Qt.Window | Qt.FramelessWindowHint)
    title: useSystemWindowHeader ? Texts.macWindowTitle
                                 : (currentPageDashboard || !installerData.CurrentProduct
                                    ? Texts.defaultTaskbarName : installerData.CurrentProduct.GetName())
    color: Colors.body
    visible: false

    onWidthChanged: {
        if (useSystemWindowHeader) {
            return
        }
        if (width < Sizes.windowMinimumWidth) {
            width = Sizes.windowMinimumWidth
        } else if (Screen.width > 0 && width > Screen.width) {
            width = Screen.width
        }
    }
    onHeightChanged: {
        if (useSystemWindowHeader) {
            return
        }
        if (height < Sizes.windowMinimumHeight) {
            height = Sizes.windowMinimumHeight
        } else if (Screen.height > 0 && height > Screen.height) {
            height = Screen.height
        }
    }
    onVisibilityChanged: (visibility) => {
        const restoreMaximized = stateToRestore === Window.Maximized
                               && (visibility === Window.Windowed || (isWindows && visibility === Window.FullScreen))
        const restoreFullScreen = isWindows && stateToRestore === Window.FullScreen && visibility === Window.Windowed
        if (restoreMaximized || restoreFullScreen) {
            stateToRestore = -1
            showMaximized()
        }
    }
    onKeyboardControlChanged: if (!keyboardControl) defaultFocus.forceActiveFocus()

    onClosing: (close) => {
        if (actionRuns && !installerData.RollbackAvailable) {
            close.accepted = false
            return
        }
        if (currentPageDashboard) {
            shouldClose = true
        }
        if (!shouldClose) {
            exitConfirmation.open()
            close.accepted = false
            return
        }
        if (actionRuns) {
            close.accepted = false
            if (installerExecutor.AcquireUserActionLock("RollbackOnQuit")) {
                exitConfirmation.close()
                stopAsked = true
                installerData.StartRollback()
            }
            return
        }
        installerData.OnMainWindowClosing()
    }

    Component.onCompleted: {
        x = (Screen.width - width) / 2
        y = (Screen.height - height) / 2
        showFirstPage()
    }

    Connections {
        target: installerData
        function onPrerequisitesCheckFailed(afterLoadingPrerequisitesIncluded, isAfterComponentsPrerequisites) {
            if (isAfterComponentsPrerequisites) {
                installerData.OnComponentSelectionMade()
            }
            busyOverlay.close()
            mainWindow.loadPageContent(afterLoadingPrerequisitesIncluded ? InstallerPage.PrerequisitesAfterLoading
                                                                         : InstallerPage.Prerequisites)
        }
        function onPrerequisitesCheckSucceeded(afterLoadingPrerequisitesIncluded, isAfterComponentsPrerequisites) {
            if (isAfterComponentsPrerequisites) {
                installerData.OnComponentSelectionMade()
            } else {
                onCheckIdeFinished(true)
            }
        }
        function onCheckIdeFinished(isListPrerequisitesEmpty) {
            if (isListPrerequisitesEmpty) {
                busyOverlay.close()
                mainWindow.loadPageContent(installerData.WizardSteps.GoNext())
            }
        }
        function onCanStartInstallation() { installerData.StartInstallation() }
        function onCanResumeInstallation() { installerData.ResumeInstallation() }
        function onCostlyActionStarted() { busyOverlay.open() }
        function onNotifyAboutDependencies(indeciesToRemove, requiredDependents, recommendedDependents) {
            dependencyWarning.componentsToRemove = indeciesToRemove
            dependencyWarning.required = requiredDependents
            dependencyWarning.recommended = recommendedDependents
            dependencyWarning.open()
        }
        function onConnectionFailed() {
            busyOverlay.close()
            if (mainWindow.currentPage === InstallerPage.Proxy) {
                installerExecutor.ReleaseUserActionLock()
            } else {
                mainWindow.loadPageContent(InstallerPage.Proxy)
            }
        }
        function onConnectionOk() {
            busyOverlay.close()
            mainWindow.loadPageContent(installerData.WizardSteps.GoCurrent())
        }
        function onInstallActionCompleted(product, action, status) { mainWindow.actionCompleted(product, action, status) }
    }

    // Holds the focus while no control has it. Tab from here starts with
    // the page (Backtab with the footer): the window's own buttons come
    // after the page's controls, as they do from the close button on.
    Item {
        id: defaultFocus
        focus: true
        Keys.onTabPressed: (event) => {
            const first = header.afterClose()
            if (first) {
                first.forceActiveFocus()
            }
            event.accepted = first !== null
        }
        Keys.onBacktabPressed: (event) => {
            const last = header.beforeMinimize()
            if (last) {
                last.forceActiveFocus()
            }
            event.accepted = last !== null
        }
    }
    readonly property alias defaultFocusItem: defaultFocus

    FocusChain { id: focusChain }

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Colors.body
        border.color: Colors.externalBorder
        border.width: mainWindow.borderWidth

        MouseArea {
            anchors.fill: parent
            onPressed: (mouse) => {
                mainWindow.keyboardControl = false
                mouse.accepted = false
            }
        }

        Header {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: mainWindow.borderWidth
            window: mainWindow
            showWindowButtons: !mainWindow.useSystemWindowHeader
            closeEnabled: mainWindow.closeAllowed
            dragAllowed: !eulaPopup.visible
            afterClose: function () { return mainWindow.firstFocusItem() }
            beforeMinimize: function () { return mainWindow.lastFocusItem() }
            onCloseRequested: mainWindow.close()
        }

        Loader {
            id: contentLoader
            anchors.top: header.bottom
            anchors.bottom: footerLoader.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: Sizes.smallMargin
            anchors.bottomMargin: Sizes.smallMargin
            anchors.leftMargin: Sizes.largeMargin
            anchors.rightMargin: Sizes.largeMargin
            onLoaded: {
                item.init()
                mainWindow.visible = true
            }
        }

        // The progress page says that the action stops, and why.
        Binding {
            target: contentLoader.item
            property: "stopping"
            value: mainWindow.stopAsked
            when: contentLoader.item !== null && contentLoader.item.stopping !== undefined
        }
        Binding {
            target: contentLoader.item
            property: "stoppedBySignal"
            value: mainWindow.stoppedBySignal
            when: contentLoader.item !== null && contentLoader.item.stoppedBySignal !== undefined
        }

        // A page that can hold its footer's forward action back (a setting
        // out of range) says so in forwardAllowed.
        Binding {
            target: footerLoader.item
            property: "forwardEnabled"
            value: contentLoader.item ? contentLoader.item.forwardAllowed : true
            when: footerLoader.item !== null && footerLoader.item.forwardEnabled !== undefined
                  && contentLoader.item !== null && contentLoader.item.forwardAllowed !== undefined
        }

        Loader {
            id: footerLoader
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: mainWindow.borderWidth
            height: status === Loader.Ready ? Sizes.footerHeight : 0
            onLoaded: item.init()
        }

        ResizableBorders {
            anchors.fill: parent
            visible: !mainWindow.useSystemWindowHeader
            window: mainWindow
        }
    }

    Connections {
        target: contentLoader.item
        ignoreUnknownSignals: true
        function onNextPageRequested() { mainWindow.loadPageContent(installerData.WizardSteps.GoNext()) }
        function onPreviousPageRequested() { mainWindow.loadPageContent(installerData.WizardSteps.GoBack()) }
        function onPageRequested(page) { mainWindow.loadPageContent(page) }
        function onQuitRequested(skipConfirmation) {
            if (skipConfirmation) {
                mainWindow.shouldClose = true
            }
            mainWindow.close()
        }
        function onWarningEncountered(headerText, body, copiable) {
            mainWindow.showGeneralWarning(headerText, body, copiable)
        }
        function onActionRequested(actionKey, actionData) {
            if (actionKey === "show EULA") {
                mouseHelper.OverrideCursor(Qt.WaitCursor)
                eulaPopup.open()
            } else if (actionKey === "product action") {
                mainWindow.requestProductAction(actionData)
            }
        }
    }

    Connections {
        target: footerLoader.item
        ignoreUnknownSignals: true
        function onNextPageRequested() { mainWindow.loadPageContent(installerData.WizardSteps.GoNext()) }
        function onPreviousPageRequested() { mainWindow.loadPageContent(installerData.WizardSteps.GoBack()) }
        function onCurrentPageRequested() { mainWindow.loadPageContent(installerData.WizardSteps.GoCurrent()) }
        function onPageRequested(page) { mainWindow.loadPageContent(page) }
        function onQuitRequested(skipConfirmation) {
            if (skipConfirmation) {
                mainWindow.shouldClose = true
            }
            mainWindow.close()
        }
        function onWarningEncountered(headerText, body) { mainWindow.showGeneralWarning(headerText, body, false) }
        function onLocationChangeRequested(show) { mainWindow.requestLocationChange(show) }
    }

    SuccessPopup {
        id: successPopup
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
        onAboutToShow: mainWindow.placeBoxOnPage(successPopup)
        onAboutToHide: mainWindow.releaseBoxOnPage(successPopup)
        closeHandler: function () {
            if (mainWindow.resultHandler) {
                mainWindow.resultHandler()
            }
        }
        onConfirmed: mainWindow.closeWithoutConfirmation()
        onGettingStarted: mainWindow.openGetStarted()
    }

    SuccessWithErrorsPopup {
        id: successWithErrorsPopup
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
        onAboutToShow: mainWindow.placeBoxOnPage(successWithErrorsPopup)
        onAboutToHide: mainWindow.releaseBoxOnPage(successWithErrorsPopup)
        onConfirmed: mainWindow.closeWithoutConfirmation()
        onDashboardRequested: mainWindow.showInstalledProducts()
        onGettingStarted: mainWindow.openGetStarted()
        onWarningEncountered: (headerText, body, copiable) => mainWindow.showGeneralWarning(headerText, body, copiable)
    }

    ExitConfirmationPopup {
        id: exitConfirmation
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
        onAboutToShow: mainWindow.placeBoxOnPage(exitConfirmation)
        onAboutToHide: mainWindow.releaseBoxOnPage(exitConfirmation)
        onConfirmed: {
            mainWindow.shouldClose = true
            mainWindow.close()
        }
    }

    ActionConfirmationPopup {
        id: actionConfirmation
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
    }

    GeneralWarningPopup {
        id: warningPopup
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
    }

    TextInputPopup {
        id: textInputPopup
        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
    }

    EULAPopup {
        id: eulaPopup
        onOpened: mouseHelper.RestoreCursor()
        onSaveDialogRequested: (show) => { if (show) mainWindow.requestLicenceFileName() }
    }

    // Asks before deselecting a component that others need or work well with.
    InstallerPopup {
        id: dependencyWarning

        property var componentsToRemove: []
        property var required: []
        property var recommended: []
        readonly property alias keepButton: keep
        readonly property alias removeButton: remove

        maxWidth: mainWindow.width - 2 * Sizes.largeMargin
        firstFocus: keep

        contentItem: Column {
            width: dependencyWarning.maxWidth
            spacing: Sizes.smallMargin
            topPadding: Sizes.smallMargin

            PopupText {
                x: Sizes.smallMargin
                width: dependencyWarning.textWidth
                emphasised: true
                text: Texts.removingComponents
                Accessible.name: AccessibleNames.removingComponents
            }
            PopupText {
                x: Sizes.smallMargin
                width: dependencyWarning.textWidth
                visible: dependencyWarning.required.length > 0
                textFormat: Text.RichText
                text: Texts.requiredComponents.arg(Texts.bulletList(dependencyWarning.required))
                Accessible.name: AccessibleNames.requiredComponents.arg(dependencyWarning.required.join(", "))
            }
            PopupText {
                x: Sizes.smallMargin
                width: dependencyWarning.textWidth
                visible: dependencyWarning.recommended.length > 0
                textFormat: Text.RichText
                text: Texts.recommendedComponents.arg(Texts.bulletList(dependencyWarning.recommended))
                Accessible.name: AccessibleNames.recommendedComponents.arg(dependencyWarning.recommended.join(", "))
            }
            Rectangle {
                width: dependencyWarning.maxWidth
                height: dependencyButtons.implicitHeight + 2 * Sizes.minimumMargin
                color: Colors.header

                Row {
                    id: dependencyButtons
                    anchors.right: parent.right
                    anchors.rightMargin: Sizes.minimumMargin
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Sizes.minimumMargin
                    layoutDirection: mainWindow.isWindows ? Qt.RightToLeft : Qt.LeftToRight

                    InstallerTextButton {
                        id: keep
                        text: Texts.keep
                        Accessible.name: AccessibleNames.keep
                        KeyNavigation.tab: remove
                        callback: function () { dependencyWarning.close() }
                    }
                    InstallerTextButton {
                        id: remove
                        text: Texts.remove
                        Accessible.name: AccessibleNames.remove
                        isSecondaryAction: true
                        KeyNavigation.tab: keep
                        callback: function () {
                            installerData.DeselectComponents(dependencyWarning.componentsToRemove)
                            dependencyWarning.close()
                        }
                    }
                }
            }
        }
    }

    // Dims the window below the header while the installer works on a
    // request (a check whose program may run for minutes): nothing below
    // the header takes a click or a key, but the header's close button stays
    // usable, and a close asks as elsewhere (quitting ends the check).
    Popup {
        id: busyOverlay

        parent: Overlay.overlay
        x: 0
        y: header.height
        width: mainWindow.width
        height: mainWindow.height - header.height
        padding: 0
        // Below every box a close may open.
        z: -1
        modal: false
        focus: true
        closePolicy: Popup.NoAutoClose
        visible: false

        background: Rectangle {
            color: Colors.disabled(Colors.popupBackground)
        }
        contentItem: Item {
            focus: true
            Keys.onPressed: (event) => { event.accepted = true }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                onWheel: (wheel) => { wheel.accepted = true }
            }
            ProgressCircle {
                anchors.centerIn: parent
                fillValue: 0.3
                size: Sizes.sizeComponentsProgress
                lineThickness: Sizes.lineThicknessComponentsProgress
                RotationAnimation on rotation {
                    running: busyOverlay.visible
                    loops: Animation.Infinite
                    from: 0
                    to: 360
                    duration: 1000
                }
            }
        }
    }
}

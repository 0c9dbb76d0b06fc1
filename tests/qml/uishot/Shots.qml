import QtQuick
import Zolva.InstallerEnums 1.0
import "qrc:/qml/Constants"

// The screenshots uishot makes, one row each, in this order. A row:
//   name     the PNG's file name (without ".png") and the name on the command line;
//   before() scripts the fakes before the main window opens (its first page
//            follows from installerExecutor's start-up flags, as in the program);
//   show(window) drives the open main window to the state to shoot, through
//            the functions, signals and properties the pages, footers and the
//            facade use (loadPageContent, a page's or footer's signals,
//            installerData's signals, testSupport for the fake installer);
//   samples  pixels to print with the colour they must have; `page: true`
//            marks a pixel of the page itself, not checked while the page is
//            a stand-in.
// Every row starts from fresh fakes with the product of beforeEach() current.
// The shot is taken once every open popup has finished opening.
QtObject {
    // The header band, away from the logo, the title and the window buttons.
    readonly property var header: ({ name: "header", x: 640, y: 8, colour: "#F7F8FA" })
    // The window's left margin beside the page, where the page area begins.
    readonly property var margin: ({ name: "margin", x: 30, y: 360, colour: "#FFFFFF" })

    function beforeEach() {
        installerData.CurrentMode = InstallMode.Install
        testSupport.setCurrentProduct("Zolva Studio", "2025.1", "https://example.invalid/get-started")
        testSupport.setProductDescription("The compilers, libraries and analysers of the studio, "
                                          + "ready for every supported processor.")
        testSupport.setLocations("/opt/zolva/studio-2025.1", "/home/builder/Downloads/zolva-studio-2025.1")
        testSupport.setInstallerVersion("2025.3.0")
    }

    function page(name, mode, pageId, extraSamples) {
        return {
            name: name,
            before: function () { installerData.CurrentMode = mode },
            show: function (window) { window.loadPageContent(pageId) },
            samples: [header].concat(extraSamples || [])
        }
    }

    // Walks the sequence the installer builds for `mode` to `pageId`, so
    // that the steps bar shows where the action stands.
    function walkTo(window, mode, pageId) {
        if (mode === InstallMode.Install) {
            installerData.ConfigurePageSequenceFromWelcome(mode, true)
        } else {
            installerData.ConfigurePageSequenceFromDashboard(mode)
        }
        let current = installerData.WizardSteps.GoCurrent()
        for (let step = 0; step < 10 && current !== pageId; ++step) {
            current = installerData.WizardSteps.GoNext()
        }
        window.loadPageContent(pageId)
    }

    // A running action half way: three components, the second being
    // installed (a modification: one removed, then the first of two added
    // being installed), the payloads being verified or downloaded.
    function progress(name, mode, pageId) {
        return {
            name: name,
            before: function () {
                installerData.CurrentMode = mode
                if (mode === InstallMode.Modify) {
                    testSupport.startModificationOf([{ name: "Compiler", installed: true },
                                                     { name: "Runtime", installed: true, selected: true },
                                                     { name: "Debugger", selected: true },
                                                     { name: "Profiler", selected: true }])
                } else {
                    testSupport.startInstallationOf(["Compiler", "Debugger", "Profiler"])
                }
            },
            show: function (window) {
                walkTo(window, mode, pageId)
                testSupport.beginOperation(0)
                if (mode === InstallMode.Modify) {
                    testSupport.setInstalled(0, false)
                }
                testSupport.beginOperation(mode === InstallMode.Modify ? 0 : 1)
                if (mode === InstallMode.Download || mode === InstallMode.Update) {
                    installerData.downloadProgressChanged("120 MB", "300 MB", "12 MB", 40)
                } else {
                    installerData.integrityCheckProgressChanged("debugger-2025.1.cup", 100)
                }
                installerData.installOperationMessageChanged("Installing Debugger")
                installerData.installationProgressChanged(45)
            },
            samples: [header]
        }
    }

    // The component page reached from the welcome page: a few cards, one
    // required by the product, one disabled, the first open with its
    // dependencies.
    function components(name, mode) {
        return {
            name: name,
            before: function () {
                installerData.CurrentMode = mode
                testSupport.setComponents([
                    { name: "Compiler", description: "Builds optimised code for every supported processor.",
                      selected: true, required: ["Runtime"], recommended: ["Debugger"], optional: ["Samples"],
                      installedSize: 1395864371, downloadSize: 524288000 },
                    { name: "Runtime", requiredByProduct: true, selected: true, installedSize: 314572800,
                      downloadSize: 104857600 },
                    { name: "Profiler", installedSize: 209715200, downloadSize: 73400320 },
                    { name: "Legacy Tools", disabled: true, installedSize: 52428800, downloadSize: 20971520 },
                    { name: "Debugger", topLevel: false, installedSize: 157286400, downloadSize: 52428800 },
                    { name: "Samples", topLevel: false, selected: true, installedSize: 10485760,
                      downloadSize: 5242880 }])
                testSupport.setTotalSizes(1720320000, 629145600)
            },
            show: function (window) {
                installerData.ConfigurePageSequenceFromWelcome(mode, true)
                window.loadPageContent(installerData.WizardSteps.GoNext())
                window.content.item.selector.layout.cardAt(0).open = true
            },
            samples: [header]
        }
    }

    // The installed-products page with these products ([id, name, version]);
    // `then(window)` follows once it shows.
    function dashboard(name, products, then) {
        return {
            name: name,
            before: function () {
                installerExecutor.IsProductSpecified = false
                testSupport.setProductLocation("/opt/zolva/studio")
                for (const [id, productName, version] of products) {
                    testSupport.addInstalledProduct(id, productName, version,
                                                    { gettingstarted: "https://example.invalid/get-started",
                                                      "Release Notes": "https://example.invalid/notes" },
                                                    "The compilers, libraries and analysers of the studio, "
                                                    + "with their samples and documentation.")
                }
            },
            show: function (window) { if (then) then(window) },
            samples: [header, margin]
        }
    }

    // Ends the running action with `status` as the installer reports it.
    function result(name, mode, status) {
        return {
            name: name,
            before: function () {
                installerData.CurrentMode = mode
                testSupport.startInstallationOf(["Compiler", "Debugger", "Profiler"])
            },
            show: function (window) {
                window.loadPageContent(mode === InstallMode.Install ? InstallerPage.Install : InstallerPage.Download)
                installerData.InstallActionInProgress = true
                testSupport.beginOperation(3)
                testSupport.completeAction(status)
            }
        }
    }

    readonly property var shots: [
        // --- Pages.
        // A product to install opens the welcome page.
        { name: "welcome", samples: [header, margin] },
        // The licence accepted by the keyboard, Tab on to Customize: its
        // frame shows in the colour of its text.
        { name: "welcome-customize-focused",
          show: function (window) {
              installerData.EulaAccepted = true
              window.content.item.modeSelection.customizeButton.forceActiveFocus(Qt.TabFocusReason)
          },
          samples: [header, margin] },
        { name: "dashboard", before: function () { installerExecutor.IsProductSpecified = false },
          samples: [header, margin] },
        { name: "failure-page",
          before: function () {
              installerExecutor.IsPackageValid = false
              testSupport.setUserErrors("Visit <a href=\"https://example.invalid/support\">our support site</a> "
                                        + "and quote the log file.",
                                        ["The payload <b>debugger-2025.1.cup</b> could not be verified."])
          },
          samples: [header, { name: "background", x: 30, y: 360, colour: "#0068B5", page: true }] },
        // A repair that failed: the title names the repair.
        { name: "failure-page-repair",
          before: function () {
              installerData.CurrentMode = InstallMode.Repair
              testSupport.setUserErrors("The repair did not complete. The log files are in the folder "
                                        + "<a href=\"file:///tmp/zolva%20logs\">/tmp/zolva logs</a>.",
                                        ["The payload <b>debugger-2025.1.cup</b> could not be verified."])
          },
          show: function (window) {
              window.actionCompleted(installerData.CurrentProduct, InstallMode.Repair, ExecutionStatus.Fail)
          },
          samples: [header, { name: "background", x: 30, y: 360, colour: "#0068B5", page: true }] },
        // The second link of an error has the keyboard: framed and underlined.
        { name: "failure-page-error-link-focused",
          before: function () {
              installerExecutor.IsPackageValid = false
              testSupport.setUserErrors("Visit <a href=\"https://example.invalid/support\">our support site</a> "
                                        + "and quote the log file.",
                                        ["Read https://example.invalid/one or https://example.invalid/two, "
                                         + "and check '/opt/<zolva> & co'."])
          },
          show: function (window) {
              const error = window.content.item.errorList.itemAt(1)
              error.forceActiveFocus()
              error.currentLink = 1
          },
          samples: [header, { name: "background", x: 30, y: 360, colour: "#0068B5", page: true }] },
        // An action started from the installed products failed: the way
        // back to them beside Quit, with the keyboard on it.
        { name: "failure-page-from-installed-products",
          before: function () {
              installerExecutor.IsProductSpecified = false
              installerData.CurrentMode = InstallMode.Modify
              testSupport.setUserErrors("The modification did not complete.",
                                        ["The payload <b>debugger-2025.1.cup</b> could not be downloaded."])
          },
          show: function (window) {
              window.keyboardControl = true
              window.actionCompleted(installerData.CurrentProduct, InstallMode.Modify, ExecutionStatus.Fail)
          },
          samples: [header, { name: "background", x: 30, y: 360, colour: "#0068B5", page: true }] },
        { name: "prerequisites-after-loading-critical",
          before: function () {
              installerExecutor.IsAfterLoadingPrerequisitesExists = true
              testSupport.setStartupPrerequisites(["Disk space"], ["Old system"])
          },
          samples: [header] },
        { name: "prerequisites-after-loading-warnings",
          before: function () {
              installerExecutor.IsAfterLoadingPrerequisitesExists = true
              testSupport.setStartupPrerequisites([], ["Old system"])
          },
          samples: [header] },
        { name: "welcome-components",
          before: function () {
              testSupport.setComponents([{ name: "Compiler", selected: true }, { name: "Debugger", selected: true },
                                         { name: "Profiler" }])
              testSupport.setIdeTypes([2])
              testSupport.setTotalSizes(734003200, 157286400)
          },
          samples: [header, margin] },
        dashboard("dashboard-one-version", [["suite", "Zolva Studio", "2024.2"]]),
        dashboard("dashboard-two-versions", [["suite", "Zolva Studio", "2024.2"], ["suite", "Zolva Studio", "2025.1"],
                                             ["tools", "Zolva Tools", "3.0"]]),
        dashboard("dashboard-update", [["suite", "Zolva Studio", "2024.2"]], function () {
            testSupport.setUpdateCheckInProgress(true)
            testSupport.announceUpdate("suite", "2024.2", "Zolva Studio", "2025.1",
                                       "Builds faster and finds more faults before they run.")
        }),
        { name: "components-300",
          before: function () {
              testSupport.setManyComponents(300)
              testSupport.setUpgradedVersions(["2024.2"])
              testSupport.setTotalSizes(45000000000, 22000000000)
          },
          // Reached from the welcome page's custom installation, as a user does.
          show: function (window) {
              installerData.ConfigurePageSequenceFromWelcome(InstallMode.Install, true)
              window.loadPageContent(installerData.WizardSteps.GoNext())
              window.content.item.selector.layout.cardAt(2).open = true
          },
          samples: [header] },
        components("components", InstallMode.Install),
        components("components-download-only", InstallMode.Download),
        { name: "ide-integration",
          before: function () {
              testSupport.setIde({ complete: ["2019"], buildTools: ["2022"], incomplete: ["2017"], missing: ["2026"],
                                   eclipse: ["[4.10,4.30]"], embedded: true, eclipsePath: "file:///opt/eclipse",
                                   eclipseSource: EclipseSource.Custom, eclipseRejection: "Not an Eclipse folder",
                                   xcode: ["[14.0,16.0]"] })
              testSupport.setIdeTypes([1, 2, 0, 3])
          },
          show: function (window) {
              walkTo(window, InstallMode.Install, InstallerPage.IdeIntegration)
              installerData.EclipsePath = "/opt/eclipse"
          },
          samples: [header] },
        // A typed-in Eclipse folder the installer refuses, with the package's own Eclipse offered.
        { name: "ide-integration-eclipse-refused",
          before: function () {
              testSupport.setIde({ eclipse: ["[4.10,4.30]"], embedded: true, eclipsePath: "file:///opt/eclipse",
                                   eclipseSource: EclipseSource.Custom, eclipseRejection: "Not an Eclipse folder",
                                   xcode: ["[14.0,16.0]"] })
              testSupport.setIdeTypes([0, 3])
          },
          show: function (window) {
              walkTo(window, InstallMode.Install, InstallerPage.IdeIntegration)
              installerData.EclipsePath = "/tmp/nothing"
          },
          samples: [header] },
        { name: "ide-integration-nothing", show: function (window) { window.loadPageContent(InstallerPage.IdeIntegration) },
          samples: [header] },
        { name: "consent",
          before: function () {
              testSupport.setConsentText("<p>Zolva collects information about how you use this product, such as "
                                         + "the features used and errors met, to improve it. Read the "
                                         + "<a href=\"https://example.invalid/privacy\">privacy notice</a>.</p>")
          },
          show: function (window) { walkTo(window, InstallMode.Install, InstallerPage.ZolvaSIP) },
          samples: [header] },
        // A check after the component choice found a critical and a warning.
        { name: "prerequisites",
          before: function () { testSupport.setStartupPrerequisites(["Disk space"], ["Old system"]) },
          show: function (window) {
              walkTo(window, InstallMode.Install, InstallerPage.Components)
              window.loadPageContent(InstallerPage.Prerequisites)
          },
          samples: [header] },
        // The same check reached by the keyboard: Tab passed over the
        // disabled way forward to the re-check button, which is framed.
        { name: "prerequisites-recheck-focused",
          before: function () { testSupport.setStartupPrerequisites(["Disk space"], ["Old system"]) },
          show: function (window) {
              walkTo(window, InstallMode.Install, InstallerPage.Components)
              window.keyboardControl = true
              window.loadPageContent(InstallerPage.Prerequisites)
          },
          samples: [header] },
        progress("progress-install", InstallMode.Install, InstallerPage.Install),
        progress("progress-remove", InstallMode.Remove, InstallerPage.Remove),
        progress("progress-modify", InstallMode.Modify, InstallerPage.Modify),
        progress("progress-repair", InstallMode.Repair, InstallerPage.Repair),
        progress("progress-download", InstallMode.Download, InstallerPage.Download),
        progress("progress-update", InstallMode.Update, InstallerPage.ProductUpdate),
        { name: "progress-download-failed",
          show: function (window) {
              window.loadPageContent(InstallerPage.Install)
              testSupport.failDownload("https://example.invalid/payloads/debugger-2025.1.cup")
          } },
        // A download the batch tries again: which file, which try, how long
        // it still waits and why the last one failed.
        { name: "progress-download-retrying",
          before: function () { testSupport.startInstallationOf(["Compiler", "Debugger", "Profiler"]) },
          show: function (window) {
              walkTo(window, InstallMode.Install, InstallerPage.Install)
              installerData.downloadProgressChanged("120 MB", "300 MB", "", 40)
              installerData.downloadRetryScheduled("https://example.invalid/payloads/debugger-2025.1.cup",
                                                   "The server example.invalid answered 404 Not Found.", 2, 3, 10)
          },
          samples: [header] },
        // A failed connection check leads to the proxy page.
        { name: "proxy", show: function (window) { installerData.connectionFailed("") }, samples: [header] },
        // A retry from the proxy page that fails again says why and what next.
        { name: "proxy-retry-failed",
          show: function (window) {
              installerData.connectionFailed("")
              const page = window.content.item
              page.choose(ProxyConfiguration.CustomProxy)
              page.serverField.text = "proxy.example.invalid"
              page.portField.text = "3128"
              installerData.connectionFailed("The server proxy.example.invalid:3128 could not be reached: "
                                             + "Connection refused.")
          },
          samples: [header] },
        // A custom proxy with a login: the password shows as dots only.
        { name: "proxy-custom",
          show: function (window) {
              installerData.connectionFailed("")
              const page = window.content.item
              page.choose(ProxyConfiguration.CustomProxy)
              page.serverField.text = "proxy.example.invalid"
              page.portField.text = "8080"
              page.authenticate = true
              page.loginField.text = "someone"
              page.passwordField.text = "not-for-pictures"
          },
          samples: [header] },
        // A port past 65535 is kept as typed and named wrong under the field.
        { name: "proxy-port-out-of-range",
          show: function (window) {
              installerData.connectionFailed("")
              const page = window.content.item
              page.choose(ProxyConfiguration.CustomProxy)
              page.serverField.text = "proxy.example.invalid"
              page.portField.text = "70000"
          },
          samples: [header] },

        // --- Popups and the busy overlay.
        result("popup-success-install", InstallMode.Install, ExecutionStatus.Success),
        result("popup-success-download", InstallMode.Download, ExecutionStatus.Success),
        result("popup-cancelled", InstallMode.Install, ExecutionStatus.Cancel),
        result("popup-success-with-errors", InstallMode.Install, ExecutionStatus.SuccessWithFail),
        { name: "popup-exit-confirmation", show: function (window) { window.close() } },
        { name: "popup-remove-confirmation",
          before: function () { installerExecutor.IsProductSpecified = false },
          show: function (window) {
              window.content.item.actionRequested("product action",
                                                  { product: null, action: InstallMode.Remove, text: "Remove" })
          } },
        { name: "popup-warning",
          show: function (window) {
              window.content.item.warningEncountered(Texts.cannotOpenUrl, "https://example.invalid/guide", true)
          } },
        { name: "popup-location",
          show: function (window) {
              window.loadPageContent(InstallerPage.Components)
              window.footer.item.locationChangeRequested(true)
          } },
        // A folder that already holds files is refused where the location
        // is chosen, naming some of them.
        { name: "popup-location-holds-files",
          show: function (window) {
              window.loadPageContent(InstallerPage.Components)
              installerData.installationLocationProcessed(SetLocationStatus.FailedDirectoryHoldsFiles,
                                                          "/opt/zolva/studio-2025.1", "/home/builder/projects",
                                                          "'notes.txt', 'report.odt', 'src', ...")
          } },
        { name: "popup-licence",
          before: function () {
              testSupport.setLicence("<h3>Licence</h3><p>You may use this software as the licence says.</p>", true)
          },
          show: function (window) { window.content.item.actionRequested("show EULA", null) } },
        // A licence whose text cannot be read says so in place of the text.
        { name: "popup-licence-unreadable",
          before: function () { testSupport.setLicence("", false) },
          show: function (window) { window.content.item.actionRequested("show EULA", null) } },
        { name: "popup-licence-file-name", show: function (window) { window.eulaPopup.saveDialogRequested(true) } },
        { name: "popup-dependencies",
          show: function (window) {
              installerData.notifyAboutDependencies([], ["Compiler", "Debugger"], ["Profiler"])
          } },
        // Dims the window below the header, which keeps its colour.
        { name: "busy-overlay",
          show: function (window) { installerData.costlyActionStarted() },
          samples: [header, { name: "dimmed", x: 30, y: 360, colour: "#D0D2D5" }] },
    ]
}

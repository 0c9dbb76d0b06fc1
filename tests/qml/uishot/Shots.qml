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
    }

    function page(name, mode, pageId, extraSamples) {
        return {
            name: name,
            before: function () { installerData.CurrentMode = mode },
            show: function (window) { window.loadPageContent(pageId) },
            samples: [header].concat(extraSamples || [])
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
            before: function () { installerData.CurrentMode = mode },
            show: function (window) {
                window.loadPageContent(mode === InstallMode.Install ? InstallerPage.Install : InstallerPage.Download)
                installerData.InstallActionInProgress = true
                testSupport.completeAction(status)
            }
        }
    }

    readonly property var shots: [
        // --- Pages.
        // A product to install opens the welcome page.
        { name: "welcome", samples: [header, margin] },
        { name: "dashboard", before: function () { installerExecutor.IsProductSpecified = false },
          samples: [header, margin] },
        { name: "failure-page", before: function () { installerExecutor.IsPackageValid = false },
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
        page("components", InstallMode.Install, InstallerPage.Components),
        page("components-download-only", InstallMode.Download, InstallerPage.ComponentsForDownloadOnly),
        page("ide-integration", InstallMode.Install, InstallerPage.IdeIntegration),
        page("consent", InstallMode.Install, InstallerPage.ZolvaSIP),
        page("prerequisites", InstallMode.Install, InstallerPage.Prerequisites),
        page("progress-install", InstallMode.Install, InstallerPage.Install),
        page("progress-remove", InstallMode.Remove, InstallerPage.Remove),
        page("progress-modify", InstallMode.Modify, InstallerPage.Modify),
        page("progress-repair", InstallMode.Repair, InstallerPage.Repair),
        page("progress-download", InstallMode.Download, InstallerPage.Download),
        page("progress-update", InstallMode.Update, InstallerPage.ProductUpdate),
        // A failed connection check leads to the proxy page.
        { name: "proxy", show: function (window) { installerData.connectionFailed() }, samples: [header] },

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
        { name: "popup-licence",
          before: function () {
              testSupport.setLicence("<h3>Licence</h3><p>You may use this software as the licence says.</p>", true)
          },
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

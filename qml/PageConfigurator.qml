pragma Singleton
import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// Which content and footer each page of the wizard shows, and the name its
// step has in the steps bar.
QtObject {
    readonly property var welcome: ({ component: "qrc:/qml/WelcomePage.qml", footer: "", stepName: Texts.stepWelcome })
    readonly property var selectComponentsForInstallation: ({ component: "qrc:/qml/CustomizeComponents.qml",
                                                              footer: "qrc:/qml/FooterForComponentsSelection.qml",
                                                              stepName: Texts.stepSelectComponents })
    readonly property var selectComponentsForDownloadOnly: ({ component: "qrc:/qml/CustomizeComponents.qml",
                                                              footer: "qrc:/qml/FooterForComponentsDownloadOnly.qml",
                                                              stepName: Texts.stepSelectComponents })
    readonly property var ideIntegration: ({ component: "qrc:/qml/CustomizeIDEIntegration.qml",
                                             footer: "qrc:/qml/FooterForIDEIntegration.qml",
                                             stepName: Texts.stepIntegrateIDE })
    readonly property var softwareImprovementProgram: ({ component: "qrc:/qml/SoftwareImprovementProgram.qml",
                                                         footer: "qrc:/qml/FooterForSIP.qml",
                                                         stepName: Texts.stepSIP })
    readonly property var install: ({ component: "qrc:/qml/ProgressOverview.qml",
                                      footer: "qrc:/qml/FooterForProgressOverview.qml", stepName: Texts.stepInstall })
    readonly property var remove: ({ component: "qrc:/qml/ProgressOverview.qml",
                                     footer: "qrc:/qml/FooterForProgressOverview.qml", stepName: Texts.stepRemove })
    readonly property var modify: ({ component: "qrc:/qml/ProgressOverview.qml",
                                     footer: "qrc:/qml/FooterForProgressOverview.qml", stepName: Texts.stepModify })
    readonly property var repair: ({ component: "qrc:/qml/ProgressOverview.qml",
                                     footer: "qrc:/qml/FooterForProgressOverview.qml", stepName: Texts.stepRepair })
    readonly property var download: ({ component: "qrc:/qml/ProgressOverview.qml",
                                       footer: "qrc:/qml/FooterForProgressOverview.qml", stepName: Texts.stepDownload })
    readonly property var productsOverview: ({ component: "qrc:/qml/ProductsOverview.qml", footer: "",
                                               stepName: Texts.installedProducts })
    readonly property var installationFail: ({ component: "qrc:/qml/InstallationFail.qml",
                                               footer: "qrc:/qml/FooterForInstallationFail.qml" })
    readonly property var prerequisites: ({ component: "qrc:/qml/PrerequisitesErrorPage.qml",
                                            footer: "qrc:/qml/FooterForPrerequisites.qml" })
    readonly property var prerequisitesAfterLoading: ({ component: "qrc:/qml/PrerequisitesErrorPageAfterLoading.qml",
                                                        footer: "qrc:/qml/FooterForPrerequisitesAfterLoading.qml" })
    readonly property var proxySetup: ({ component: "qrc:/qml/ProxySetup.qml",
                                         footer: "qrc:/qml/FooterForProxySetup.qml" })
    readonly property var productUpdateProgress: ({ component: "qrc:/qml/ProgressOverview.qml",
                                                    footer: "qrc:/qml/FooterForProductUpdate.qml",
                                                    stepName: Texts.stepUpdate })

    // The row of a page identifier; undefined for Undefined and the count.
    function getConfiguration(page) {
        switch (page) {
        case InstallerPage.Welcome: return welcome
        case InstallerPage.Components: return selectComponentsForInstallation
        case InstallerPage.ComponentsForDownloadOnly: return selectComponentsForDownloadOnly
        case InstallerPage.IdeIntegration: return ideIntegration
        case InstallerPage.ZolvaSIP: return softwareImprovementProgram
        case InstallerPage.Install: return install
        case InstallerPage.Remove: return remove
        case InstallerPage.Modify: return modify
        case InstallerPage.Repair: return repair
        case InstallerPage.Download: return download
        case InstallerPage.Dashboard: return productsOverview
        case InstallerPage.InstallationFail: return installationFail
        case InstallerPage.Prerequisites: return prerequisites
        case InstallerPage.PrerequisitesAfterLoading: return prerequisitesAfterLoading
        case InstallerPage.Proxy: return proxySetup
        case InstallerPage.ProductUpdate: return productUpdateProgress
        default: return undefined
        }
    }
}

import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"
import "qrc:/qml/Constants"

Item {
    id: root

    SignalSpy {
        id: splashLoaded
        signalName: "splashLoaded"
    }

    TestCase {
        name: "StartUp"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.WindowSource = ""
            splashLoaded.clear()
        }

        function loadRoot(splashPicture) {
            installerExecutor.Splashscreen = splashPicture
            installerExecutor.WindowSource = "qrc:/qml/Splashscreen.qml"
            const component = Qt.createComponent("qrc:/qml/WindowLoader.qml")
            compare(component.status, Component.Ready, component.errorString())
            const loader = createTemporaryObject(component, root)
            splashLoaded.target = loader
            tryCompare(loader.loader, "status", Loader.Ready)
            return loader
        }

        function test_theSplashScreenLeadsOnOnceItsPictureIsThere_data() {
            return [{ tag: "a picture", picture: "qrc:/img/zolva-logo-206x120.png", width: 103, height: 60 },
                    { tag: "a broken picture still leads on", picture: "qrc:/img/no-such-picture.png" }]
        }
        function test_theSplashScreenLeadsOnOnceItsPictureIsThere(data) {
            if (data.tag.indexOf("broken") !== -1) {
                ignoreWarning(/no-such-picture/)
            }
            const windowLoader = loadRoot(data.picture)
            const splash = windowLoader.loader.item
            compare(splash.objectName, "__splashscreen_window__")
            tryCompare(splash, "splashReady", true)
            windowLoader.onEventLoopStarted()
            compare(splashLoaded.count, 1)
            if (data.width !== undefined) {
                compare(splash.width, data.width)
                compare(splash.height, data.height)
            }
        }

        function test_theProbeWindowIsInvisibleAndEmpty() {
            const component = Qt.createComponent("qrc:/qml/TestWindow.qml")
            compare(component.status, Component.Ready, component.errorString())
            const window = createTemporaryObject(component, root)
            verify(!window.visible)
        }

        function test_thePageTableNamesEachPage_data() {
            return [
                { tag: "welcome", page: InstallerPage.Welcome, component: "WelcomePage.qml", footer: "" },
                { tag: "components", page: InstallerPage.Components, component: "CustomizeComponents.qml",
                  footer: "FooterForComponentsSelection.qml" },
                { tag: "download-only components", page: InstallerPage.ComponentsForDownloadOnly,
                  component: "CustomizeComponents.qml", footer: "FooterForComponentsDownloadOnly.qml" },
                { tag: "remove", page: InstallerPage.Remove, component: "ProgressOverview.qml",
                  footer: "FooterForProgressOverview.qml" },
                { tag: "update", page: InstallerPage.ProductUpdate, component: "ProgressOverview.qml",
                  footer: "FooterForProductUpdate.qml" },
                { tag: "failure", page: InstallerPage.InstallationFail, component: "InstallationFail.qml",
                  footer: "FooterForInstallationFail.qml", noStep: true },
                { tag: "proxy", page: InstallerPage.Proxy, component: "ProxySetup.qml",
                  footer: "FooterForProxySetup.qml", noStep: true },
            ]
        }
        function test_thePageTableNamesEachPage(data) {
            const row = PageConfigurator.getConfiguration(data.page)
            compare(row.component, "qrc:/qml/" + data.component)
            compare(row.footer, data.footer === "" ? "" : "qrc:/qml/" + data.footer)
            compare(row.stepName === undefined, data.noStep === true)
        }

        function test_undefinedPagesHaveNoRow() {
            compare(PageConfigurator.getConfiguration(InstallerPage.Undefined), undefined)
            compare(PageConfigurator.getConfiguration(InstallerPage._InstallerPageCount_), undefined)
            compare(PageConfigurator.dashboard, undefined)
            compare(PageConfigurator.getConfiguration(InstallerPage.Dashboard).stepName, Texts.installedProducts)
        }

        function test_anIdeChoiceReachesTheInstallerAsChosen_data() {
            return [
                { tag: "custom Eclipse", property: "EclipseSource", value: EclipseSource.Custom, number: 1 },
                { tag: "embedded Eclipse", property: "EclipseSource", value: EclipseSource.Embedded, number: 2 },
                { tag: "no Eclipse", property: "EclipseSource", value: EclipseSource.None, number: 0 },
                { tag: "custom Xcode", property: "XCodeSource", value: XCodeSource.Custom, number: 1 },
                { tag: "no Xcode", property: "XCodeSource", value: XCodeSource.None, number: 0 },
            ]
        }
        function test_anIdeChoiceReachesTheInstallerAsChosen(data) {
            compare(data.value, data.number, "the window's name has the data model's value")
            installerData[data.property] = data.value
            compare(testSupport.lastArgument("Set" + data.property), data.number)
            compare(installerData[data.property], data.value, "the installer's answer reads back as a name too")
        }
    }
}

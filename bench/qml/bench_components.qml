import QtQuick
import QtTest
import Zolva.InstallerEnums 1.0
import "qrc:/qml"

// Times the component page over the fake installer: how long the page takes
// to load and show its cards, per card, with 30 and 300 top-level
// components; and how long a click on a card takes until the installer's
// answer has reached every card again. Goals: 300 cards load in 2 s at
// most, a round trip takes 200 ms at most, and a card costs at 300 at most
// 1.5 times what it costs at 30.
Item {
    id: root
    width: 1124
    height: 640

    TestCase {
        name: "ComponentPageTimes"
        when: windowShown

        readonly property int loads: 5
        readonly property int roundTrips: 20
        property var loadPerCard: ({})

        function loadOnce(count) {
            const component = Qt.createComponent("qrc:/qml/CustomizeComponents.qml")
            compare(component.status, Component.Ready, component.errorString())
            const start = Date.now()
            const page = component.createObject(root, { width: root.width, height: root.height })
            page.init()
            waitForRendering(page)
            const elapsed = Date.now() - start
            compare(page.selector.layout.rowCount, count)
            return { page: page, elapsed: elapsed }
        }

        function measure(count) {
            testSupport.restartPresenter()
            installerData.CurrentMode = InstallMode.Install
            testSupport.setManyComponents(count)
            // One load first, so that the QML files are compiled already.
            loadOnce(count).page.destroy()
            let total = 0
            for (let i = 0; i < loads; ++i) {
                const loaded = loadOnce(count)
                total += loaded.elapsed
                loaded.page.destroy()
            }
            const load = total / loads

            const loaded = loadOnce(count)
            const card = loaded.page.selector.layout.cardAt(1)
            const last = loaded.page.selector.layout.cardAt(count - 1)
            let trips = 0
            for (let i = 0; i < roundTrips; ++i) {
                verify(!card.selected)
                const start = Date.now()
                mouseClick(card.checkBox)
                trips += Date.now() - start
                verify(card.selected, "the installer's answer reached the card")
                verify(last.properties !== "", "every card re-read its line")
                // Untimed: the component is left out again for the next click.
                installerData.DeselectComponents([card.componentData])
            }
            loaded.page.destroy()
            const trip = trips / roundTrips
            loadPerCard[count] = load / count
            console.log("components " + count + ": load " + load.toFixed(1) + " ms (" + (load / count).toFixed(3)
                        + " ms per card), selection round trip " + trip.toFixed(1) + " ms")
            return { load: load, trip: trip }
        }

        function test_times() {
            const small = measure(30)
            const large = measure(300)
            const ratio = loadPerCard[300] / loadPerCard[30]
            console.log("load per card at 300 / at 30: " + ratio.toFixed(2) + " (goal <= 1.5)")
            console.log("300 cards: load " + large.load.toFixed(0) + " ms (goal <= 2000), round trip "
                        + large.trip.toFixed(1) + " ms (goal <= 200)")
            console.log("goals " + (large.load <= 2000 && large.trip <= 200 && small.trip <= 200 && ratio <= 1.5
                                    ? "met" : "NOT met"))
        }
    }
}

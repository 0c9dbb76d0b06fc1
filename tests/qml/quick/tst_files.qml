import QtQuick
import QtTest
import "qrc:/qml"

Item {
    id: root
    width: 1280
    height: 720

    TestCase {
        name: "WindowFiles"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
            installerExecutor.WindowSource = ""
        }

        function test_everyFileInstantiatesWithoutAWarning_data() {
            const files = testSupport.windowFiles()
            verify(files.indexOf("qrc:/qml/MainWindow.qml") !== -1)
            return files.map(file => ({ tag: file.substring(file.lastIndexOf("/") + 1), file: file }))
        }
        function test_everyFileInstantiatesWithoutAWarning(data) {
            const component = Qt.createComponent(data.file)
            compare(component.status, Component.Ready, component.errorString())
            const object = createTemporaryObject(component, root)
            verify(object, data.file)
        }
    }
}

pragma Singleton
import QtQuick

// The window's two faces: headings and buttons in `clear`, body texts in
// `clearLight`.
Item {
    readonly property string clear: regular.name
    readonly property string clearLight: light.name

    FontLoader {
        id: regular
        source: "qrc:/fonts/ZolvaClear_Rg.ttf"
    }
    FontLoader {
        id: light
        source: "qrc:/fonts/ZolvaClear_Lt.ttf"
    }
}

import QtQuick
import QtQuick.Controls

// A tool tip that shows its text as written: a name or a folder in it is
// never read as markup.
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: tip.font
        color: tip.palette.toolTipText
    }
}

import QtQuick
import "Constants"

// The unmet prerequisites found when the package was loaded, over the
// whole page.
ContentBase {
    id: page

    readonly property alias errors: errors

    objectName: "PrerequisitesErrorPageAfterLoading"

    PrerequisiteErrors {
        id: errors
        anchors.fill: parent
    }
}

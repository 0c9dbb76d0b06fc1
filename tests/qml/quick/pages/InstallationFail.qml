import QtQuick

// Stands in for the page of this name in the window tests: it tells when
// it was set up and lets a test send the page's requests.
ContentBase {
    property bool initialised: false
    objectName: "InstallationFail"
    function init() {
        initialised = true
    }
}

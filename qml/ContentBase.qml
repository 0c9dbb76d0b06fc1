import QtQuick

// What every page offers the main window: requests for actions, pages,
// quitting and warnings, and its place in the window's Tab order.
FocusScope {
    signal actionRequested(string actionKey, var actionData)
    signal pageRequested(var pageConfiguration)
    signal nextPageRequested()
    signal previousPageRequested()
    signal quitRequested(bool skipConfirmation)
    signal warningEncountered(string header, string body, bool copiable)

    function init() {
    }
    function firstItemInFocusChain() {
        return null
    }
    function lastItemInFocusChain() {
        return null
    }
}

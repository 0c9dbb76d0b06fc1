import QtQuick
import QtQuick.Controls
import "Constants"

// A scroll view that can bring an item with keyboard focus into sight.
ScrollView {
    id: view

    property Flickable flickableItem: contentItem
    property NumberAnimation scrollAnimation: NumberAnimation {
        target: view.flickableItem
        property: "contentY"
        duration: 300
        easing.type: Easing.OutQuad
    }

    // Scrolls so that an item at focusItemY (below focusBaseY) of height
    // focusItemHeight is visible; does nothing when all content fits.
    function scrollTo(focusBaseY, focusItemY, focusItemHeight) {
        const flickable = flickableItem
        if (!flickable || flickable.contentHeight <= flickable.height) {
            return
        }
        let target = focusBaseY
        if (focusItemY + focusItemHeight > flickable.height) {
            target = focusBaseY + focusItemY + focusItemHeight - flickable.height
        }
        target = Math.min(target, flickable.contentHeight - flickable.height)
        if (target !== flickable.contentY) {
            scrollAnimation.stop()
            scrollAnimation.to = target
            scrollAnimation.start()
        }
    }

    // Scrolls to an item at content position y only when it lies, wholly or
    // in part, outside the view.
    function reveal(y, height) {
        const flickable = flickableItem
        if (!flickable) {
            return
        }
        if (y < flickable.contentY || y + height > flickable.contentY + flickable.height) {
            scrollTo(y, 0, height)
        }
    }

    clip: true
    ScrollBar.vertical.width: Sizes.scrollbarWidth
}

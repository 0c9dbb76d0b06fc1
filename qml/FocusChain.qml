import QtQuick

// The controls Tab can reach below an item, in the order Tab reaches them
// (the order of the item tree): a control that is hidden or disabled is
// passed over, as Tab passes over it.
QtObject {
    // Whether Tab can put the focus on the item now.
    function reachable(item) {
        return item !== null && item !== undefined && item.visible && item.enabled
    }
    function takesTab(item) {
        return reachable(item) && item.activeFocusOnTab === true
    }
    // The first (or, with `backwards`, the last) control below `item` that Tab
    // reaches; null when there is none.
    function edge(item, backwards) {
        if (!reachable(item)) {
            return null
        }
        if (!backwards && takesTab(item)) {
            return item
        }
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            const found = edge(children[backwards ? children.length - 1 - i : i], backwards)
            if (found) {
                return found
            }
        }
        return backwards && takesTab(item) ? item : null
    }
    function first(item) {
        return edge(item, false)
    }
    function last(item) {
        return edge(item, true)
    }
    // `preferred` when Tab can reach it, else the edge of `holder`.
    function firstOf(holder, preferred) {
        return takesTab(preferred) ? preferred : first(holder)
    }
    function lastOf(holder, preferred) {
        return takesTab(preferred) ? preferred : last(holder)
    }
}

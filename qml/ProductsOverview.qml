import QtQuick
import "Constants"

// The installed products, one card each, from which the user modifies,
// downloads, repairs or removes a product, opens its links or installs an
// update the update check found.
ContentBase {
    id: page

    objectName: "ProductsOverview"

    readonly property var products: installerData.InstalledProducts
    readonly property int productCount: products ? products.installedProductsCount : 0
    readonly property alias cards: cardRepeater
    readonly property alias noProductsText: noProducts
    readonly property alias updateCheckRow: updateCheck
    readonly property alias scrollView: scrollView
    readonly property alias updateSpinner: spinner

    function init() {
        installerData.SetActionFromDashboard()
        installerData.ProductUpdatesCheckInProgress = true
    }
    function firstItemInFocusChain() {
        for (let i = 0; i < cardRepeater.count; ++i) {
            const item = cardRepeater.itemAt(i) ? cardRepeater.itemAt(i).firstFocusItem() : null
            if (item) {
                return item
            }
        }
        return null
    }
    function lastItemInFocusChain() {
        const card = cardRepeater.count > 0 ? cardRepeater.itemAt(cardRepeater.count - 1) : null
        return card ? card.lastFocusItem() : null
    }
    function requestUpdate(product) {
        if (!installerExecutor.AcquireUserActionLock("ProductUpdateAction")) {
            return
        }
        installerData.DownloadProductUpdate(product)
        page.nextPageRequested()
    }
    function act(product, info) {
        if (info.Action !== "OpenLink") {
            page.actionRequested("product action", { product: product, action: info.Action, text: info.Text })
            return
        }
        mouseHelper.OverrideCursor(Qt.WaitCursor)
        let url = info.Url
        if (url === undefined || url === null || url.toString() === "") {
            url = installerData.GetInfoLink(product)
        }
        if (!installerData.OpenExternalUrl(url)) {
            page.warningEncountered(Texts.cannotOpenUrl, url.toString(), true)
        }
        mouseHelper.RestoreCursor()
    }

    InstallerScrollview {
        id: scrollView
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: updateCheck.visible || version.visible ? bottomLine.top : parent.bottom
        anchors.bottomMargin: Sizes.minimumMargin
        contentWidth: availableWidth
        contentHeight: list.implicitHeight

        Column {
            id: list
            width: scrollView.availableWidth - Sizes.scrollbarWidth
            spacing: Sizes.dashboardProductsSpacing

            Repeater {
                id: cardRepeater
                model: page.products

                Product {
                    required property int index
                    required property var model

                    width: list.width
                    height: implicitHeight
                    productData: model.ProductData
                    productLinks: model.ProductLinks
                    installedVersions: model.Versions
                    availableUpdate: model.UpdateInfo
                    isNew: installerData.IsMostRecentlyInstalled(model.ProductData)
                    actionsPopupUp: index + 1 === page.productCount
                    actionsPopupSpace: scrollView.height - list.implicitHeight
                    onUpdateRequested: page.requestUpdate(productData)
                    onVersionSelected: (version) => page.products.SetVersion(index, version)
                    onActionRequested: (info) => page.act(productData, info)
                    onFocusAt: (focusItemY, focusItemHeight) => scrollView.reveal(focusItemY, focusItemHeight)
                }
            }
        }
    }

    Text {
        id: noProducts
        anchors.centerIn: scrollView
        visible: page.productCount === 0
        text: Texts.noProductsInstalled
        Accessible.name: AccessibleNames.noProductsInstalled
        color: Colors.subtext
        font.family: Fonts.clear
        font.pointSize: Math.max(1, Sizes.font.xl)
    }

    Item {
        id: bottomLine
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(updateCheck.visible ? updateCheck.height : 0, version.visible ? version.height : 0)
    }

    Row {
        id: updateCheck
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        spacing: Sizes.minimumMargin
        visible: installerData.ProductUpdatesCheckInProgress

        ProgressCircle {
            id: spinner
            anchors.verticalCenter: parent.verticalCenter
            fillValue: 0.3
            size: Sizes.sizeProductsOverview
            lineThickness: Sizes.lineThicknessProductsOverview
            RotationAnimation on rotation {
                running: updateCheck.visible
                loops: Animation.Infinite
                from: 0
                to: 360
                duration: 1000
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.checkingForUpdates
            Accessible.name: AccessibleNames.checkingForUpdates
            color: Colors.subtext
            font.family: Fonts.clearLight
            font.pointSize: Math.max(1, Sizes.font.xs)
        }
    }

    InstallerVersion {
        id: version
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        availableWidth: page.width / 2
    }
}

import QtQuick
import Zolva.InstallerEnums 1.0
import "Constants"

// The "open the Get Started guide" choice of the result popups: shown after a
// completed installation of a product that has a guide.
InstallerCheckBox {
    property bool cancelStatus: false

    visible: !cancelStatus && installerData.CurrentMode === InstallMode.Install
             && installerData.GetInfoLink(installerData.CurrentProduct).toString() !== ""
    labelText: Texts.openGetStartedGuide
    Accessible.name: AccessibleNames.openGetStartedGuide
    checked: installerData.OpenGetStartedGuide
    onClicked: installerData.OpenGetStartedGuide = !installerData.OpenGetStartedGuide
}

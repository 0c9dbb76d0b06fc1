/*
 * Bundles the three IDE descriptions of a package as independent values, copied in and out, with
 * no checks between them.
 */
#pragma once

#include "datamodel/ide/eclipse.h"
#include "datamodel/ide/visual_studio.h"
#include "datamodel/ide/xcode.h"

namespace ZolvaInstaller::DataModel {

// A package's integration into Eclipse, Visual Studio and Xcode.
class IDEIntegration {
public:
    // Replaces the whole part rather than merging it, so the lists of an Eclipse set earlier are
    // lost.
    void SetEclipseIDE(const Eclipse& eclipse) { this->eclipse = eclipse; }
    void SetVSIDE(const VisualStudio& visualStudio) { this->visualStudio = visualStudio; }
    void SetXcodeIDE(const Xcode& xcode) { this->xcode = xcode; }

    // Returns a copy: a change to it takes effect only when it is passed back to the setter.
    Eclipse GetEclipseIDE() const { return eclipse; }
    VisualStudio GetVSIDE() const { return visualStudio; }
    Xcode GetXcodeIDE() const { return xcode; }

private:
    // A part never set stays default-constructed; for Eclipse that means no supported versions and
    // no packages. No flag records whether a part was set.
    Eclipse eclipse;
    VisualStudio visualStudio;
    Xcode xcode;
};

} // namespace ZolvaInstaller::DataModel

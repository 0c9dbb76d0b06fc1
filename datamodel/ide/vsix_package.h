#pragma once

#include "datamodel/vs_version_list.h"

#include "core/version.h"
#include "datamodel/actions/certificate.h"
#include "datamodel/ide/ide_plugin.h"
#include "datamodel/indexed_list.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// A Visual Studio extension and the Visual Studio versions it is meant for.
class VSIXPackage : public IDEPlugin, public Certificate {
public:
    // Parses a version (the parser's Core::LogicErrorException otherwise) and
    // appends it unless an equal version is listed; a repeat is logged as a
    // warning.
    void PushBackVSVersion(const QString& version);
    QList<Core::Version> GetVSVersions() const { return vsVersions.Items(); }

private:
    VSVersionList vsVersions;
};

} // namespace ZolvaInstaller::DataModel

#pragma once

#include "core/version_range.h"
#include "datamodel/ide/eclipse_package.h"
#include "datamodel/ide/ide_client.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The Eclipse part of a package's IDE integration, with the location of an
// Eclipse installation the product brings along.
class Eclipse : public IDEClient<Core::VersionRange, EclipsePackage> {
public:
    void SetEmbeddedEclipsePath(const QString& path) { embeddedEclipsePath = path; }
    QString GetEmbeddedEclipsePath() const { return embeddedEclipsePath; }

private:
    QString embeddedEclipsePath;
};

} // namespace ZolvaInstaller::DataModel

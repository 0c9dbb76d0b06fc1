#pragma once

#include "datamodel/ide/eclipse.h"

#include <QString>

namespace ZolvaInstaller::Testing {

// An Eclipse block with one plug-in of version 1.0.0.
inline DataModel::Eclipse EclipseBlock(const QString& id, const QString& file)
{
    DataModel::EclipsePackage package;
    package.SetId(id);
    package.SetVersion("1.0.0");
    package.SetFileName(file);
    DataModel::Eclipse eclipse;
    eclipse.PushBackPackage(package);
    return eclipse;
}

} // namespace ZolvaInstaller::Testing

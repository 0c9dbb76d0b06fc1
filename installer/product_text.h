#pragma once

#include <QString>

namespace ZolvaInstaller::InstallClient {

// A product as the console names it: its object id, or its bare id while no
// version is known (an object id with an empty version would read
// "id,v=").
QString ProductText(const QString& id, const QString& version, const QString& language);

} // namespace ZolvaInstaller::InstallClient

#pragma once

#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"

#include <QList>

#include <tuple>

namespace ZolvaInstaller::StowkeeperCommon::DB {

// One registration: a component, its owning product (empty for a product's
// own row), the installation directory and the package of one ownership row.
using ComponentState = std::tuple<Component, Product, InstallDir, PackageRecord>;
using ComponentStates = QList<ComponentState>;

} // namespace ZolvaInstaller::StowkeeperCommon::DB

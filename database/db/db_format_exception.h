#pragma once

#include "core/core_exception.h"

namespace ZolvaInstaller::StowkeeperCommon::DB {

// A cache database whose version row is missing or names a version this
// program has no migration for.
ZOLVA_DECLARE_EXCEPTION(DBFormatException, Core::CoreException);

} // namespace ZolvaInstaller::StowkeeperCommon::DB

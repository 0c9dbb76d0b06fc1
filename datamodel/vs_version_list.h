#pragma once

#include "core/version.h"
#include "datamodel/indexed_list.h"

namespace ZolvaInstaller::DataModel {

// The Visual Studio versions of an action, each once, indexed by value.
using VSVersionList = IndexedList<Core::Version, ListKey::Value>;

} // namespace ZolvaInstaller::DataModel

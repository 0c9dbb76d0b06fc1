#pragma once

#include "core/version_range.h"
#include "datamodel/ide/ide_client.h"
#include "datamodel/ide/ide_plugin.h"

namespace ZolvaInstaller::DataModel {

// The Xcode part of a package's IDE integration: supported versions only.
class Xcode : public IDEClient<Core::VersionRange, IDEPlugin> {};

} // namespace ZolvaInstaller::DataModel

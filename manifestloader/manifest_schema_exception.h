#pragma once

#include "core/core_exception.h"

namespace ZolvaInstaller {

// A manifest that breaks its schema: a required key missing, a document of
// another type than the one expected, an enumeration text that no table
// knows. The reason says which; the whole document is refused.
ZOLVA_DECLARE_EXCEPTION(ManifestSchemaException, Core::CoreException);

} // namespace ZolvaInstaller

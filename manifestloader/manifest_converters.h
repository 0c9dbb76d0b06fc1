#pragma once

#include "manifestloader/manifest_enumeration_tables.h"
#include "manifestloader/manifest_field_binding.h"
#include "manifestloader/manifest_header_reading.h"
#include "manifestloader/manifest_schema_exception.h"

namespace ZolvaInstaller {

// The base of every family of converters: it gives a family's converters
// the binders, the enumeration tables and the header reading without
// qualification. A family is a class of static converters declared in its
// own small header and derived virtually from this class; ManifestLoader
// derives from every family, so each converter is also reachable as
// ManifestLoader::<name>.
class ManifestConverters : public virtual ManifestFieldBinding,
                           public virtual ManifestEnumerationTables,
                           public virtual ManifestHeaderReading {};

} // namespace ZolvaInstaller

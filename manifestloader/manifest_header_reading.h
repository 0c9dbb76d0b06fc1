#pragma once

#include "datamodel/datamodel_enums.h"
#include "datamodel/manifest.h"
#include "manifestloader/manifest_field_binding.h"

namespace ZolvaInstaller {

// The header that every manifest document carries (`id`, `version`, `type`
// required, `language` optional) and the type probe for embedded manifests.
//
// Failures, in the order of the checks: a missing `id` or `version`
// ("the required member 'id' is missing"), a bad id
// or version text (the data model's LogicErrorException), a missing `type`
// ("the required member 'type' is missing"), a
// `type` text that is not a manifest type (Core::CoreException from
// DataModel::ManifestTypeMapper, which matches exactly), then, for the typed
// form, another type than the expected one (ManifestSchemaException
// "Manifest type 'installer' doesn't match expected type 'channelmanifest'.").
// A header value of another JSON type throws the wrapper's
// LogicErrorException. Other keys are the converter's.
class ManifestHeaderReading : public virtual ManifestFieldBinding {
public:
    // Reads the header into `manifest` and requires its type to be
    // `expectedType`; every document converter but the unified package's
    // calls it before reading any other key.
    static void SetCommonManifestValue(DataModel::Manifest* manifest, const Core::Json::JsonObject& json,
                                       DataModel::ManifestType expectedType);
    // The same without the type comparison. On failure the keys read before
    // the failing one stay set.
    static void SetCommonManifestValue(DataModel::Manifest* manifest, const Core::Json::JsonObject& json);
    // A bare header read with the untyped form: any manifest type is
    // accepted, nothing but the header keys is read.
    static DataModel::Manifest JsonObjectToManifest(const Core::Json::JsonObject& json);

    // The type an object's `type` names, for an array of manifests of several
    // kinds. No default: a missing key throws ManifestSchemaException
    // "the required member 'type' is missing", a value that is not a string
    // LogicErrorException, an unknown text the mapper's CoreException.
    static DataModel::ManifestType GetManifestType(const Core::Json::JsonObject& json);
    // The manifest type that one string value names (exact match).
    static DataModel::ManifestType ConvertToEnumManifestType(const Core::Json::JsonValueBase& value);
};

} // namespace ZolvaInstaller

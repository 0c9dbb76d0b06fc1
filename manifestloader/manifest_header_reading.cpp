/*
 * Reads a manifest's header keys through the inherited binders in a fixed order, so the first bad
 * key decides which exception is thrown. The typed SetCommonManifestValue builds on the untyped
 * one, which JsonObjectToManifest also uses, while GetManifestType looks at `type` alone and works
 * without an id or version.
 */
#include "manifestloader/manifest_header_reading.h"

#include "datamodel/enum_texts.h"
#include "manifestloader/manifest_schema_exception.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::Manifest;

void ManifestHeaderReading::SetCommonManifestValue(Manifest* manifest, const Core::Json::JsonObject& json,
                                                   DataModel::ManifestType expectedType)
{
    // Runs to the end before the comparison, so a bad `language` is reported ahead of a type
    // mismatch, and on a mismatch `manifest` already holds the whole header.
    SetCommonManifestValue(manifest, json);
    if (manifest->GetType() != expectedType) {
        ManifestSchemaException failure(QString("Manifest type '%1' doesn't match expected type '%2'.")
                                            .arg(DataModel::ManifestTypeMapper::ToString(manifest->GetType()),
                                                 DataModel::ManifestTypeMapper::ToString(expectedType)));
        failure.SetAllowed(DataModel::ManifestTypeMapper::ToString(expectedType));
        // Names the failing key, which ManifestFileLoading::Describe turns into "at 'type': " in
        // the final text.
        failure.PrependMember(u"type"_s);
        throw failure;
    }
}

void ManifestHeaderReading::SetCommonManifestValue(Manifest* manifest, const Core::Json::JsonObject& json)
{
    // Built once, on the first call. `language` is bound with an empty list instead, which is what
    // makes it optional.
    static const QList<QString> required{u"id"_s, u"version"_s, u"type"_s};
    SetValue(u"id"_s, manifest, json, &Manifest::SetId, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, manifest, json, &Manifest::SetVersion, &JsonValueBase::GetString, required);
    SetValue(u"type"_s, manifest, json, &Manifest::SetType, &DataModel::ManifestTypeMapper::FromString, required);
    SetValue(u"language"_s, manifest, json, &Manifest::SetLanguage, &JsonValueBase::GetString, {});
}

Manifest ManifestHeaderReading::JsonObjectToManifest(const Core::Json::JsonObject& json)
{
    Manifest manifest;
    SetCommonManifestValue(&manifest, json);
    return manifest;
}

DataModel::ManifestType ManifestHeaderReading::GetManifestType(const Core::Json::JsonObject& json)
{
    // This initial value is never returned: either the lambda overwrites it or ThrowMissing leaves
    // by exception.
    DataModel::ManifestType type{};
    if (!ReadIfPresent(u"type"_s, json, [&](const JsonValueBase& value) { type = ConvertToEnumManifestType(value); })) {
        ThrowMissing(u"type"_s);
    }
    return type;
}

DataModel::ManifestType ManifestHeaderReading::ConvertToEnumManifestType(const JsonValueBase& value)
{
    return DataModel::ManifestTypeMapper::FromString(value.GetString());
}

} // namespace ZolvaInstaller

/*
 * Reads a shared manifest: the common header first, then the list of shortcuts, each with its
 * packages. ConvertToSharedManifest gives JsonObjectToShortcutReference to PushBackAllObj, and
 * that converter in turn gives it JsonObjectToManifest, so each level of nesting has its own
 * converter.
 */
#include "manifestloader/shared_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/shortcut_reference.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::SharedManifest;
using DataModel::ShortcutReference;

std::unique_ptr<SharedManifest> SharedManifestConverters::ConvertToSharedManifest(const JsonObject& json)
{
    Core::Log::LogInfo(u"Deserializing Shared Manifest from JSON"_s);
    auto manifest = std::make_unique<SharedManifest>();
    SetCommonManifestValue(manifest.get(), json, DataModel::ManifestType::sharedmanifest);
    // The empty list makes `shortcuts` optional: a document holding the header alone gives a
    // manifest to which no shortcut is added.
    PushBackAllObj(u"shortcuts"_s, json, manifest.get(), &SharedManifest::PushBackShortcut,
                   &JsonObjectToShortcutReference, {});
    Core::Log::LogInfo(u"Deserializing Shared Manifest from JSON - done."_s);
    return manifest;
}

ShortcutReference SharedManifestConverters::JsonObjectToShortcutReference(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"path"_s};
    ShortcutReference shortcut;
    SetValue(u"id"_s, &shortcut, json, &ShortcutReference::SetId, &JsonValueBase::GetString, required);
    SetValue(u"path"_s, &shortcut, json, &ShortcutReference::SetPath, &JsonValueBase::GetString, required);
    // `packages` is not a required key, so a shortcut with just `id` and `path` is accepted and
    // gets no packages.
    PushBackAllObj(u"packages"_s, json, &shortcut, &ShortcutReference::PushBackPackage, &JsonObjectToManifest, {});
    return shortcut;
}

} // namespace ZolvaInstaller

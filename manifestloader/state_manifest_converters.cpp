/*
 * Turns the JSON of a state record into a StateManifest with its settings and package states. The
 * document converter checks the header first, then reads the body and hands each element of the
 * package array to JsonObjectToPackageState.
 */
#include "manifestloader/state_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/package_state.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

// Read without an integrity check (see the header): what it says is a
// record of earlier runs, never a reason to run or trust anything.
std::unique_ptr<DataModel::StateManifest>
StateManifestConverters::ConvertToStateManifest(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::StateManifest;
    constexpr auto text = &JsonValueBase::GetString;
    Core::Log::LogInfo(u"Deserializing State Manifest from JSON"_s);
    auto manifest = std::make_unique<StateManifest>();
    // A plain pointer for the setters and lambdas. The unique_ptr keeps ownership, so an exception
    // from a converter frees the half-filled manifest and the caller gets nothing.
    StateManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, DataModel::ManifestType::statemanifest);

    SetValue(u"manifestVersion"_s, m, json, &StateManifest::SetManifestVersion, text, required);
    SetValue(u"installDate"_s, m, json, &StateManifest::SetInstallDate, text, required);
    SetValue(u"modifyDate"_s, m, json, &StateManifest::SetModifyDate, text, required);
    // The setting names are not known beforehand, so the members are walked instead of looked up
    // by key, and each value is read as text.
    ForEachMemberOf(u"settings"_s, json, [m](const QString& name, const JsonValueBase& value) {
        m->PushBackSetting(name, value.GetString());
    });
    ForEachElementOfArray(u"packages"_s, json, [m](const JsonValueBase& element) {
        m->PushBackPackage(ConvertElement(element, JsonObjectToPackageState));
    });

    Core::Log::LogInfo(u"Deserializing State Manifest from JSON - done."_s);
    return manifest;
}

DataModel::PackageState StateManifestConverters::JsonObjectToPackageState(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"version"_s, u"type"_s, u"installState"_s};
    using DataModel::PackageState;
    PackageState state;
    // No expected type is passed here, unlike for the document itself: a package entry keeps
    // whatever manifest type it names.
    SetCommonManifestValue(&state, json);
    SetValue(u"installState"_s, &state, json, &PackageState::SetInstallationState, DataModel::installationStateMap,
             required);
    SetValue(u"installDir"_s, &state, json, &PackageState::SetInstallationDirectory, &JsonValueBase::GetString,
             required);
    // Read as 64 bits because sizes pass the 32-bit limit: 3 GiB is 3221225472 bytes, above
    // 2147483647.
    SetValue(u"installSize"_s, &state, json, &PackageState::SetInstallationSize, &JsonValueBase::GetInt64, required);
    return state;
}

} // namespace ZolvaInstaller

/*
 * Turns the JSON of a session manifest into a SessionManifest: the header first, then the deferred
 * actions, then the Eclipse and Visual Studio blocks with their install and remove lists. The list
 * readers are given the per-action converters, which return their objects by value. Both kinds of
 * IDE action share ReadInstallKeys and ReadRemoveKeys, and the Visual Studio converters read their
 * version list afterwards. If an exception ends the conversion, the unfinished manifest is freed
 * by its unique_ptr.
 */
#include "manifestloader/session_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::ActionInstall;
using DataModel::ActionRemove;
using DataModel::DeferredCustomAction;
using DataModel::SessionManifest;
using DataModel::VSActionInstall;
using DataModel::VSActionRemove;

namespace {

using Binding = ManifestFieldBinding;
// Being a constant at namespace scope, it can be used by the free helpers, the class methods and
// the lambdas without a capture.
constexpr auto text = &JsonValueBase::GetString;

// The keys that Eclipse and Visual Studio install actions share, read as an
// ActionInstall so that their missing-key texts name that class.
void ReadInstallKeys(ActionInstall* action, const JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"fileName"_s};
    // The helpers are free functions, so they reach SetValue through the Binding alias, while the
    // class methods below call it unqualified.
    Binding::SetValue(u"id"_s, action, json, &ActionInstall::SetId, text, required);
    Binding::SetValue(u"version"_s, action, json, &ActionInstall::SetVersion, text, required);
    Binding::SetValue(u"fileName"_s, action, json, &ActionInstall::SetFileName, text, required);
    Binding::PushBackAllObj(u"dependencies"_s, json, action, &ActionInstall::PushBackPluginDependency,
                            &IDEConverters::JsonObjectToPluginDependency, required);
}

// Likewise for remove actions.
void ReadRemoveKeys(ActionRemove* action, const JsonObject& json)
{
    static const QList<QString> required{u"id"_s};
    Binding::SetValue(u"id"_s, action, json, &ActionRemove::SetId, text, required);
    // The same key as in an install action, but it goes to SetVersionRange: a removal names a
    // range of versions, an install a single one.
    Binding::SetValue(u"version"_s, action, json, &ActionRemove::SetVersionRange, text, required);
}

} // namespace

std::unique_ptr<SessionManifest> SessionManifestConverters::ConvertToSessionManifest(const JsonObject& json)
{
    // Applies to the `eclipse` block only, not to the top level: a manifest without `eclipse`
    // needs no `path`. Static storage lets the lambda below use the list without capturing it.
    static const QList<QString> required{u"path"_s};
    Core::Log::LogInfo(u"Deserializing Session Manifest from JSON"_s);
    auto manifest = std::make_unique<SessionManifest>();
    SessionManifest* const m = manifest.get();
    SetCommonManifestValue(m, json, DataModel::ManifestType::sessionmanifest);

    PushBackAllObj(u"deferredCustomActions"_s, json, m, &SessionManifest::PushBackDeferredCustomAction,
                   &JsonObjectToDeferredCustomAction, {});
    ReadIfPresent(u"eclipse"_s, json, [m](const JsonValueBase& value) {
        const JsonObject eclipse = value.GetJsonObject();
        // The scope is a named local so that it lasts until the lambda ends; a temporary would be
        // gone at its semicolon, before the keys are read. Declared after `eclipse`, it is also
        // destroyed before the object it was built from.
        const ObjectScope scope(eclipse);
        SetValue(u"path"_s, m, eclipse, &SessionManifest::SetEclipsePath, text, required);
        PushBackAllObj(u"install"_s, eclipse, m, &SessionManifest::PushBackEclipseActionInstall,
                       &JsonObjectToActionInstall, {});
        PushBackAllObj(u"remove"_s, eclipse, m, &SessionManifest::PushBackEclipseActionRemove,
                       &JsonObjectToActionRemove, {});
    });
    ReadIfPresent(u"visualStudio"_s, json, [m](const JsonValueBase& value) {
        const JsonObject visualStudio = value.GetJsonObject();
        const ObjectScope scope(visualStudio);
        // No key is required in this block, so an empty object is accepted and adds no actions.
        PushBackAllObj(u"install"_s, visualStudio, m, &SessionManifest::PushBackVSActionInstall,
                       &JsonObjectToVSActionInstall, {});
        PushBackAllObj(u"remove"_s, visualStudio, m, &SessionManifest::PushBackVSActionRemove,
                       &JsonObjectToVSActionRemove, {});
    });

    Core::Log::LogInfo(u"Deserializing Session Manifest from JSON - done."_s);
    return manifest;
}

DeferredCustomAction SessionManifestConverters::JsonObjectToDeferredCustomAction(const JsonObject& json)
{
    // Of the keys read below only these two must be present; `installDir` and `properties` are as
    // optional as the others.
    static const QList<QString> required{u"id"_s, u"fileName"_s};
    DeferredCustomAction action;
    SetValue(u"id"_s, &action, json, &DeferredCustomAction::SetId, text, required);
    SetValue(u"workingDirectory"_s, &action, json, &DeferredCustomAction::SetWorkingDirectory, text, required);
    SetValue(u"fileName"_s, &action, json, &DeferredCustomAction::SetFileName, text, required);
    SetValue(u"function"_s, &action, json, &DeferredCustomAction::SetFunction, text, required);
    SetValue(u"ignoreFailure"_s, &action, json, &DeferredCustomAction::SetIgnoreFailure, &JsonValueBase::GetBool,
             required);
    SetValue(u"manifestPath"_s, &action, json, &DeferredCustomAction::SetManifestPath, text, required);
    SetValue(u"installDir"_s, &action, json, &DeferredCustomAction::SetInstallDir, text, required);
    PushBackAllSimpleObj(u"parameters"_s, json, &action, &DeferredCustomAction::PushBackParameter, text, required);
    PushBackAllSimpleObj(u"properties"_s, json, &action, &DeferredCustomAction::PushBackProperty, text, required);
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &action, &DataModel::Certificate::PushBackCertificateFileName,
                         text, required);
    return action;
}

ActionInstall SessionManifestConverters::JsonObjectToActionInstall(const JsonObject& json)
{
    ActionInstall action;
    ReadInstallKeys(&action, json);
    return action;
}

ActionRemove SessionManifestConverters::JsonObjectToActionRemove(const JsonObject& json)
{
    ActionRemove action;
    ReadRemoveKeys(&action, json);
    return action;
}

VSActionInstall SessionManifestConverters::JsonObjectToVSActionInstall(const JsonObject& json)
{
    static const QList<QString> required{u"vsVersion"_s};
    VSActionInstall action;
    // The shared keys come first and are checked against the helper's own list. For an empty
    // object the missing `id` is therefore reported, and a missing `vsVersion` only once `id` and
    // `fileName` are there.
    ReadInstallKeys(&action, json);
    PushBackAllSimpleObj(u"vsVersion"_s, json, &action, &VSActionInstall::PushBackVSVersion, text, required);
    return action;
}

VSActionRemove SessionManifestConverters::JsonObjectToVSActionRemove(const JsonObject& json)
{
    static const QList<QString> required{u"vsVersion"_s};
    VSActionRemove action;
    // ReadRemoveKeys asks for `id` alone, so no `fileName` is needed before `vsVersion` is
    // checked.
    ReadRemoveKeys(&action, json);
    PushBackAllSimpleObj(u"vsVersion"_s, json, &action, &VSActionRemove::PushBackVSVersion, text, required);
    return action;
}

} // namespace ZolvaInstaller

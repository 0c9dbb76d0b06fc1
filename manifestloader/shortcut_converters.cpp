/*
 * Builds one Shortcut from a JSON object by reading key after key through the inherited SetValue
 * and PushBackAll helpers. Each key is paired with the setter that stores it and with a getter or
 * converter that reads it, so nested objects are converted before they reach the shortcut.
 */
#include "manifestloader/shortcut_converters.h"

#include "datamodel/actions/condition.h"
#include "datamodel/display/media_resource.h"
#include "datamodel/shortcuts/shortcut.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::Shortcut ShortcutConverters::JsonObjectToShortcut(const Core::Json::JsonObject& json)
{
    // Every call below gets this same list, so a key becomes required or optional here and not at
    // its call. Parameters, icon, working directory and install condition may be absent.
    static const QList<QString> required{u"id"_s, u"fileName"_s, u"localized"_s};
    using DataModel::Shortcut;
    Shortcut shortcut;
    SetValue(u"id"_s, &shortcut, json, &Shortcut::SetId, &JsonValueBase::GetString, required);
    SetValue(u"fileName"_s, &shortcut, json, &Shortcut::SetFileName, &JsonValueBase::GetString, required);
    PushBackAllSimpleObj(u"parameters"_s, json, &shortcut, &Shortcut::PushBackParameter, &JsonValueBase::GetString,
                         required);
    SetValue(u"icon"_s, &shortcut, json, &Shortcut::SetIcon, JsonObjectToMediaResource, required);
    SetValue(u"workingDirectory"_s, &shortcut, json, &Shortcut::SetWorkingDirectory, &JsonValueBase::GetString,
             required);
    PushBackAllObj(u"localized"_s, json, &shortcut, &Shortcut::PushBackLocalized, JsonObjectToLocalizedConfig,
                   required);
    SetValue(u"installCondition"_s, &shortcut, json, &Shortcut::SetInstallCondition, JsonObjectToCondition, required);
    return shortcut;
}

} // namespace ZolvaInstaller

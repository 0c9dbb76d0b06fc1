/*
 * Builds one LocalizedConfig from the strings of a JSON object and returns it by value; the first
 * required key that is missing, or value that is not a string, ends the conversion with an
 * exception.
 */
#include "manifestloader/localized_config_converters.h"

#include "datamodel/shortcuts/localized_config.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::LocalizedConfig;

LocalizedConfig LocalizedConfigConverters::JsonObjectToLocalizedConfig(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"language"_s, u"directory"_s, u"title"_s};
    LocalizedConfig config;
    SetValue(u"language"_s, &config, json, &LocalizedConfig::SetLanguage, &JsonValueBase::GetString, required);
    SetValue(u"directory"_s, &config, json, &LocalizedConfig::SetDirectory, &JsonValueBase::GetString, required);
    SetValue(u"title"_s, &config, json, &LocalizedConfig::SetTitle, &JsonValueBase::GetString, required);
    // `description` does not stand in `required`, so its absence is accepted and the field keeps
    // its default.
    SetValue(u"description"_s, &config, json, &LocalizedConfig::SetDescription, &JsonValueBase::GetString, required);
    return config;
}

} // namespace ZolvaInstaller

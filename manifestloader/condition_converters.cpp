/*
 * Converts the JSON of conditions into data model values, returned by value. The installation
 * condition is the composite one: it calls the converters for supported operating systems and
 * IDEs, and those for operating systems go on to the definition converter inherited from the
 * dependency converters. Detection and bare conditions share one helper, as they differ only in
 * the type returned. Expressions are only stored, not evaluated.
 */
#include "manifestloader/condition_converters.h"

#include "core/json/json_array.h"
#include "datamodel/actions/condition.h"
#include "datamodel/actions/installation_condition.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

namespace {

// The one key of a detection or bare condition.
void ReadExpression(DataModel::Condition* condition, const Core::Json::JsonObject& json)
{
    // Taking the base type lets one setter and one list of required keys serve both callers;
    // without `expression` the conversion throws.
    static const QList<QString> required{u"expression"_s};
    ManifestFieldBinding::SetValue(u"expression"_s, condition, json, &DataModel::Condition::SetExpression,
                                   &JsonValueBase::GetString, required);
}

} // namespace

DataModel::InstallationCondition
ConditionConverters::JsonObjectToInstallationCondition(const Core::Json::JsonObject& json)
{
    // Nothing is required, so an empty object yields a condition with the defaults of the data
    // model.
    static const QList<QString> required;
    using DataModel::InstallationCondition;
    InstallationCondition condition;
    SetValue(u"requireAdminRights"_s, &condition, json, &InstallationCondition::SetRequireAdminRights,
             &JsonValueBase::GetBool, required);
    // Optional here, unlike in ReadExpression: an installation condition may consist of the other
    // keys alone. The setter is the one of the base class Condition.
    SetValue(u"expression"_s, &condition, json, &DataModel::Condition::SetExpression, &JsonValueBase::GetString,
             required);
    // A single nested object, whereas `supportedIDE` below adds one entry for each object.
    SetValue(u"supportedOS"_s, &condition, json, &InstallationCondition::SetSupportedOperatingSystem,
             JsonObjectToSupportedOperatingSystem, required);
    PushBackAllObj(u"supportedIDE"_s, json, &condition, &InstallationCondition::PushBackSupportedIDE,
                   JsonObjectToSupportedIDE, required);
    // Only an array, and every text exactly as the table spells it.
    ReadIfPresent(u"supportedHostArchitecture"_s, json, [&](const JsonValueBase& architectures) {
        // Position of the element, handed to WithinElement with its pointer: for ["x86", "x64"]
        // the calls get 0 and 1. The increment takes effect before the element is converted, so
        // keep it in the argument.
        qsizetype index = 0;
        for (const JsonValueBase& architecture : architectures.GetJsonArray()) {
            WithinElement(index++, architecture.GetValuePointer(), [&] {
                condition.PushBackSupportedHostArchitecture(ConvertToEnumArchitecture(architecture));
            });
        }
    });
    return condition;
}

DataModel::SupportedOperatingSystem
ConditionConverters::JsonObjectToSupportedOperatingSystem(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::SupportedOperatingSystem;
    SupportedOperatingSystem supported;
    SetValue(u"type"_s, &supported, json, &SupportedOperatingSystem::SetType, preRequisiteType, required);
    // Both lists use the same definition converter, so an entry without its own `type` throws here
    // and the whole condition is not built. The lists are filled separately and not compared with
    // each other.
    PushBackAllObj(u"supported"_s, json, &supported, &SupportedOperatingSystem::PushBackSupportedOperatingSystem,
                   JsonObjectToOperatingSystemDefinition, required);
    PushBackAllObj(u"unsupported"_s, json, &supported, &SupportedOperatingSystem::PushBackUnSupportedOperatingSystem,
                   JsonObjectToOperatingSystemDefinition, required);
    return supported;
}

DataModel::SupportedIDE ConditionConverters::JsonObjectToSupportedIDE(const Core::Json::JsonObject& json)
{
    // A rule must name its IDE; without `version` it keeps the default range.
    static const QList<QString> required{u"type"_s};
    using DataModel::SupportedIDE;
    SupportedIDE ide;
    SetValue(u"type"_s, &ide, json, &SupportedIDE::SetIDE, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, &ide, json, &SupportedIDE::SetVersion, &JsonValueBase::GetString, required);
    return ide;
}

DataModel::DetectionCondition ConditionConverters::JsonObjectToDetectionCondition(const Core::Json::JsonObject& json)
{
    DataModel::DetectionCondition condition;
    ReadExpression(&condition, json);
    return condition;
}

DataModel::Condition ConditionConverters::JsonObjectToCondition(const Core::Json::JsonObject& json)
{
    DataModel::Condition condition;
    ReadExpression(&condition, json);
    return condition;
}

} // namespace ZolvaInstaller

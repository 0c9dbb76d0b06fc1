/*
 * Reads the coexistence rules of a package: the outer method fills the side-by-side flag and hands
 * the `upgrades` objects to the second one, which returns a finished rule by value. In a rule, the
 * identifying keys come first, because whether they are present decides what version the rule ends
 * up with.
 */
#include "manifestloader/coexistence_converters.h"

#include "datamodel/coexistence/coexistence.h"
#include "datamodel/coexistence/upgrade.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::Coexistence CoexistenceConverters::JsonObjectToCoexistence(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::Coexistence;
    // The value passed here is what stays when `sxsMode` is absent.
    Coexistence coexistence(false);
    SetValue(u"sxsMode"_s, &coexistence, json, &Coexistence::SetSXSMode, &JsonValueBase::GetBool, required);
    PushBackAllObj(u"upgrades"_s, json, &coexistence, &Coexistence::PushBackUpgrade, JsonObjectToUpgrade, required);
    return coexistence;
}

DataModel::Upgrade CoexistenceConverters::JsonObjectToUpgrade(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"action"_s};
    using DataModel::Upgrade;
    constexpr auto text = &JsonValueBase::GetString;
    Upgrade upgrade;
    SetValue(u"id"_s, &upgrade, json, &Upgrade::SetId, text, required);
    SetValue(u"language"_s, &upgrade, json, &Upgrade::SetLanguage, text, required);
    // Read through ReadIfPresent rather than SetValue because the next step needs to know whether
    // the key was there.
    const bool versioned = ReadIfPresent(
        u"version"_s, json, [&](const JsonValueBase& version) { upgrade.SetVersion(version.GetString()); });
    // Presence alone counts, not the text. {"action": "remove"} has none of the three keys and
    // gets the null version, so it matches nothing; {"id": "A", "action": "remove"} keeps the
    // default version and matches any version of A. The msi, rpm and deb keys do not count: a rule
    // with only `action` and `msiUpgradeCode` gets the null version too.
    if (!versioned && !json.HasMember(u"id"_s) && !json.HasMember(u"language"_s)) {
        // A rule that names nothing to match must not match every version.
        upgrade.SetVersionToNull();
    }
    SetValue(u"action"_s, &upgrade, json, &Upgrade::SetAction, coexistenceAction, required);
    SetValue(u"preventDowngrade"_s, &upgrade, json, &Upgrade::SetPreventDowngrade, &JsonValueBase::GetBool, required);
    SetValue(u"upgradeMode"_s, &upgrade, json, &Upgrade::SetUpgradeMode, &JsonValueBase::GetBool, required);
    SetValue(u"msiProductCode"_s, &upgrade, json, &Upgrade::SetMsiProductCode, text, required);
    SetValue(u"msiUpgradeCode"_s, &upgrade, json, &Upgrade::SetMsiUpgradeCode, text, required);
    SetValue(u"msiProductVersion"_s, &upgrade, json, &Upgrade::SetMsiProductVersion, text, required);
    SetValue(u"rpmName"_s, &upgrade, json, &Upgrade::SetRpmName, text, required);
    SetValue(u"rpmVersion"_s, &upgrade, json, &Upgrade::SetRpmVersion, text, required);
    SetValue(u"debName"_s, &upgrade, json, &Upgrade::SetDebName, text, required);
    SetValue(u"debVersion"_s, &upgrade, json, &Upgrade::SetDebVersion, text, required);
    PushBackAllSimpleObj(u"msiComponentCodes"_s, json, &upgrade, &Upgrade::PushBackMsiComponentCode, text, required);
    // An object, not an array: the member name is the property name and its value must be a
    // string.
    ForEachMemberOf(u"msiRemoveProperties"_s, json, [&](const QString& name, const JsonValueBase& value) {
        upgrade.PushBackMsiRemoveProperty(name, value.GetString());
    });
    return upgrade;
}

} // namespace ZolvaInstaller

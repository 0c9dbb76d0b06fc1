/*
 * Fills a UnifiedPackageManifest from the JSON of one package, in a single pass over the known
 * keys. The class inherits a converter for each nested part, and this method ties them together:
 * it names the key, the setter and the converter, and the helpers do the lookup and the reading.
 * Header values come first, then single values, lists, the MSI property maps and the installation
 * sizes.
 */
#include "manifestloader/unified_package_converters.h"

#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/installation_size_reading_p.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::UnifiedPackageManifest>
UnifiedPackageConverters::ConvertToUnifiedPackageManifest(const Core::Json::JsonObject& json)
{
    // Empty on purpose: with nothing listed, an absent body key leaves the manifest's own default
    // in place. A key added here would become required for every package.
    static const QList<QString> required;
    using DataModel::UnifiedPackageManifest;
    using Package = UnifiedPackageManifest;
    // Pointers to the getters for plain values. Keys that hold an object take a JsonObjectTo...
    // function in the same position instead.
    constexpr auto text = &JsonValueBase::GetString;
    constexpr auto flag = &JsonValueBase::GetBool;

    Core::Log::LogInfo(u"Deserializing Unified Package Manifest from JSON"_s);
    auto manifest = std::make_unique<Package>();
    Package* const m = manifest.get();
    // No expected type is given, so the type named in the document is not compared with anything
    // here.
    SetCommonManifestValue(m, json);

    // Keys are looked up by name, so their order in the document does not matter. The order of
    // these calls decides which error is met first: with both `group` and `arp` malformed, the one
    // for `group` ends the reading.
    SetValue(u"installSubDir"_s, m, json, &Package::SetInstallationSubDirectory, text, required);
    SetValue(u"permanent"_s, m, json, &Package::SetPermanent, flag, required);
    SetValue(u"group"_s, m, json, &Package::SetGroup, flag, required);
    SetValue(u"visible"_s, m, json, &Package::SetVisible, flag, required);
    SetValue(u"msiInfo"_s, m, json, &Package::SetMsiInfo, JsonObjectToMsiInfo, required);
    SetValue(u"installParameters"_s, m, json, &Package::SetInstallParameters, JsonObjectToExecuteParameters, required);
    SetValue(u"repairParameters"_s, m, json, &Package::SetRepairParameters, JsonObjectToExecuteParameters, required);
    SetValue(u"removeParameters"_s, m, json, &Package::SetRemoveParameters, JsonObjectToExecuteParameters, required);
    SetValue(u"exitCodes"_s, m, json, &Package::SetExitCodes, JsonObjectToExitCodes, required);
    SetValue(u"installCondition"_s, m, json, &Package::SetInstallationCondition, JsonObjectToInstallationCondition,
             required);
    SetValue(u"installDir"_s, m, json, &Package::SetInstallationDirectory, JsonObjectToInstallationDirectory, required);
    SetValue(u"display"_s, m, json, &Package::SetDisplay, JsonObjectToDisplay, required);
    SetValue(u"arp"_s, m, json, &Package::SetARP, JsonObjectToArp, required);
    SetValue(u"coexistence"_s, m, json, &Package::SetCoexistence, JsonObjectToCoexistence, required);
    SetValue(u"detectCondition"_s, m, json, &Package::SetDetectionCondition, JsonObjectToDetectionCondition, required);
    // The setter is named through PreRequisitesBase, the class that declares it, not through the
    // package type.
    SetValue(u"preRequisites"_s, m, json, &DataModel::PreRequisitesBase::SetPreRequisites, JsonObjectToPreRequisites,
             required);
    SetValue(u"downloadDir"_s, m, json, &Package::SetDownloadDirectory, JsonObjectToDownloadDirectory, required);
    SetValue(u"ideIntegration"_s, m, json, &Package::SetIDEIntegration, JsonObjectToIDEIntegration, required);
    SetValue(u"mutuallyExclusiveGroup"_s, m, json, &Package::SetMutuallyExclusiveGroup, text, required);
    SetValue(u"ignoreCompleteSessionErrors"_s, m, json, &Package::SetIgnoreCompleteSessionErrors, flag, required);
    // Tags are plain strings and need only a getter. The lists that follow hold objects and
    // therefore go through PushBackAllObj with a converter for each element.
    PushBackAllSimpleObj(u"PushBackProductTag"_s, json, m, &Package::PushBackProductTag, text, required);
    PushBackAllObj(u"payloads"_s, json, m, &Package::PushBackPayload, JsonObjectToPayload, required);
    PushBackAllObj(u"provides"_s, json, m, &Package::PushBackProvide, JsonObjectToProvide, required);
    PushBackAllObj(u"dependencies"_s, json, m, &Package::PushBackDependency, JsonObjectToDependency, required);
    PushBackAllObj(u"customActions"_s, json, m, &Package::PushBackCustomAction, JsonObjectToCustomAction, required);
    PushBackAllObj(u"searchers"_s, json, m, &Package::PushBackSearcher, JsonObjectToSearcher, required);
    PushBackAllObj(u"shortcuts"_s, json, m, &Package::PushBackShortcut, JsonObjectToShortcut, required);
    // Property names are free, so each member name becomes the property name. The install, remove
    // and remove-upgrade maps are kept apart by their own setters; a property meant for two of
    // them must be written in both.
    ForEachMemberOf(u"msiInstallProperties"_s, json, [m](const QString& name, const JsonValueBase& value) {
        m->PushBackMsiInstallProperty(name, value.GetString());
    });
    ForEachMemberOf(u"msiRemoveProperties"_s, json, [m](const QString& name, const JsonValueBase& value) {
        m->PushBackMsiRemoveProperty(name, value.GetString());
    });
    ForEachMemberOf(u"msiRemoveUpgradeProperties"_s, json, [m](const QString& name, const JsonValueBase& value) {
        m->PushBackMsiRemoveUpgradeProperty(name, value.GetString());
    });
    ReadInstallationSizes(*m, json);

    Core::Log::LogInfo(u"Deserializing Unified Package Manifest from JSON - done."_s);
    return manifest;
}

} // namespace ZolvaInstaller

#include "manifestloader/ide_converters.h"

#include "core/version.h"
#include "core/version_range.h"
#include "datamodel/actions/condition.h"
#include "datamodel/ide/eclipse.h"
#include "datamodel/ide/eclipse_package.h"
#include "datamodel/ide/ide_integration.h"
#include "datamodel/ide/plugin_dependency.h"
#include "datamodel/ide/visual_studio.h"
#include "datamodel/ide/vsix_package.h"
#include "datamodel/ide/xcode.h"
#include "manifestloader/condition_converters.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::Eclipse;
using DataModel::EclipsePackage;
using DataModel::IDEClient;
using DataModel::IDEIntegration;
using DataModel::IDEPlugin;
using DataModel::PluginDependency;
using DataModel::VisualStudio;
using DataModel::VSIXPackage;
using DataModel::Xcode;
using EclipseClient = IDEClient<Core::VersionRange, EclipsePackage>;
using VisualStudioClient = IDEClient<Core::Version, VSIXPackage>;
using XcodeClient = IDEClient<Core::VersionRange, IDEPlugin>;

namespace {

// The keys that Eclipse and Visual Studio packages share after their
// display name. The package is read as an IDEPlugin, so the errors of the
// dependency lists name that class.
void ReadPluginRelations(IDEPlugin* plugin, const JsonObject& json)
{
    using Binding = ManifestFieldBinding;
    Binding::PushBackAllObj(u"dependencies"_s, json, plugin, &IDEPlugin::PushBackDependency,
                            &IDEConverters::JsonObjectToPluginDependency, {});
    Binding::SetValue(u"installCondition"_s, plugin, json, &IDEPlugin::SetInstallationCondition,
                      &ConditionConverters::JsonObjectToCondition, {});
    Binding::SetValue(u"removeCondition"_s, plugin, json, &IDEPlugin::SetRemoveCondition,
                      &ConditionConverters::JsonObjectToCondition, {});
    Binding::PushBackAllObj(u"deprecatedPackages"_s, json, plugin, &IDEPlugin::PushBackDeprecatedPackage,
                            &IDEConverters::JsonObjectToPluginDependency, {});
}

} // namespace

IDEIntegration IDEConverters::JsonObjectToIDEIntegration(const JsonObject& json)
{
    IDEIntegration integration;
    SetValue(u"eclipse"_s, &integration, json, &IDEIntegration::SetEclipseIDE, &JsonObjectToEclipse, {});
    SetValue(u"visualStudio"_s, &integration, json, &IDEIntegration::SetVSIDE, &JsonObjectToVisualStudio, {});
    SetValue(u"xcode"_s, &integration, json, &IDEIntegration::SetXcodeIDE, &JsonObjectToXcode, {});
    return integration;
}

Eclipse IDEConverters::JsonObjectToEclipse(const JsonObject& json)
{
    Eclipse eclipse;
    EclipseClient* client = &eclipse;
    PushBackAllSimpleObj(u"supportedVersion"_s, json, client, &EclipseClient::PushBackSupportedVersion,
                         &JsonValueBase::GetString, {});
    SetValue(u"embeddedEclipsePath"_s, &eclipse, json, &Eclipse::SetEmbeddedEclipsePath, &JsonValueBase::GetString, {});
    PushBackAllObj(u"eclipsePackages"_s, json, client, &EclipseClient::PushBackPackage, &JsonObjectToEclipsePackage,
                   {});
    return eclipse;
}

VisualStudio IDEConverters::JsonObjectToVisualStudio(const JsonObject& json)
{
    if (!json.HasMember(u"supportedVersion"_s) && !json.HasMember(u"supportedBuildToolsVersion"_s)) {
        throw ManifestSchemaException(u"Visual Studio supported versions not found"_s);
    }
    VisualStudio visualStudio;
    VisualStudioClient* client = &visualStudio;
    PushBackAllSimpleObj(u"supportedVersion"_s, json, client, &VisualStudioClient::PushBackSupportedVersion,
                         &JsonValueBase::GetString, {});
    PushBackAllSimpleObj(u"supportedBuildToolsVersion"_s, json, &visualStudio,
                         &VisualStudio::PushBackSupportedBuildToolsVersion, &JsonValueBase::GetString, {});
    PushBackAllObj(u"vsixPackages"_s, json, client, &VisualStudioClient::PushBackPackage, &JsonObjectToVSIXPackage, {});
    return visualStudio;
}

Xcode IDEConverters::JsonObjectToXcode(const JsonObject& json)
{
    static const QList<QString> required{u"supportedVersion"_s};
    Xcode xcode;
    XcodeClient* client = &xcode;
    PushBackAllSimpleObj(u"supportedVersion"_s, json, client, &XcodeClient::PushBackSupportedVersion,
                         &JsonValueBase::GetString, required);
    return xcode;
}

EclipsePackage IDEConverters::JsonObjectToEclipsePackage(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"version"_s, u"fileName"_s};
    EclipsePackage package;
    SetValue(u"id"_s, &package, json, &IDEPlugin::SetId, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, &package, json, &EclipsePackage::SetVersion, &JsonValueBase::GetString, required);
    SetValue(u"fileName"_s, &package, json, &IDEPlugin::SetFileName, &JsonValueBase::GetString, required);
    SetValue(u"displayName"_s, &package, json, &IDEPlugin::SetDisplayName, &JsonValueBase::GetString, required);
    ReadPluginRelations(&package, json);
    // A single string here is no list of targets and is passed over.
    ReadIfPresent(u"supportedTarget"_s, json, [&](const JsonValueBase& value) {
        if (!value.IsArray()) {
            return;
        }
        qsizetype index = 0;
        for (const JsonValueBase& element : value.GetJsonArray()) {
            WithinElement(index++, element.GetValuePointer(),
                          [&] { package.PushBackSupportedTarget(ConvertToEnumEclipsePluginTarget(element)); });
        }
    });
    return package;
}

VSIXPackage IDEConverters::JsonObjectToVSIXPackage(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"fileName"_s, u"vsVersion"_s};
    VSIXPackage package;
    SetValue(u"id"_s, &package, json, &IDEPlugin::SetId, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, &package, json, &IDEPlugin::SetVersion, &JsonValueBase::GetString, required);
    SetValue(u"fileName"_s, &package, json, &IDEPlugin::SetFileName, &JsonValueBase::GetString, required);
    PushBackAllSimpleObj(u"vsVersion"_s, json, &package, &VSIXPackage::PushBackVSVersion, &JsonValueBase::GetString,
                         required);
    SetValue(u"displayName"_s, &package, json, &IDEPlugin::SetDisplayName, &JsonValueBase::GetString, required);
    ReadPluginRelations(&package, json);
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &package,
                         &DataModel::Certificate::PushBackCertificateFileName, &JsonValueBase::GetString, required);
    return package;
}

PluginDependency IDEConverters::JsonObjectToPluginDependency(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s};
    PluginDependency dependency;
    SetValue(u"id"_s, &dependency, json, &PluginDependency::SetId, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, &dependency, json, &PluginDependency::SetVersion, &JsonValueBase::GetString, required);
    return dependency;
}

} // namespace ZolvaInstaller

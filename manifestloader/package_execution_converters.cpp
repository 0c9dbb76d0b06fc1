#include "manifestloader/package_execution_converters.h"

#include "datamodel/actions/execute_parameters.h"
#include "datamodel/actions/exit_codes.h"
#include "datamodel/display/media_resource.h"
#include "datamodel/enum_texts.h"
#include "datamodel/manifest.h"
#include "datamodel/package/arp.h"
#include "datamodel/payload/msi_info.h"
#include "datamodel/payload/msi_transform.h"
#include "manifestloader/display_converters.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::ARP;
using DataModel::Certificate;
using DataModel::ExecuteParameters;
using DataModel::ExitCodes;
using DataModel::Manifest;
using DataModel::MsiInfo;
using DataModel::MsiTransform;

MsiInfo PackageExecutionConverters::JsonObjectToMsiInfo(const JsonObject& json)
{
    static const QList<QString> required{u"productCode"_s, u"upgradeCode"_s};
    MsiInfo info;
    SetValue(u"productCode"_s, &info, json, &MsiInfo::SetProductCode, &JsonValueBase::GetString, required);
    SetValue(u"productLanguage"_s, &info, json, &MsiInfo::SetProductLanguage, &JsonValueBase::GetInt, required);
    SetValue(u"productVersion"_s, &info, json, &MsiInfo::SetProductVersion, &JsonValueBase::GetString, required);
    SetValue(u"upgradeCode"_s, &info, json, &MsiInfo::SetUpgradeCode, &JsonValueBase::GetString, required);
    PushBackAllObj(u"msiTransforms"_s, json, &info, &MsiInfo::PushBackMsiTransform, &JsonObjectToMsiTransform,
                   required);
    return info;
}

MsiTransform PackageExecutionConverters::JsonObjectToMsiTransform(const JsonObject& json)
{
    static const QList<QString> required{u"fileName"_s, u"productLanguage"_s};
    MsiTransform transform;
    SetValue(u"fileName"_s, &transform, json, &MsiTransform::SetFileName, &JsonValueBase::GetString, required);
    SetValue(u"productLanguage"_s, &transform, json, &MsiTransform::SetProductLanguage, &JsonValueBase::GetInt,
             required);
    return transform;
}

ExecuteParameters PackageExecutionConverters::JsonObjectToExecuteParameters(const JsonObject& json)
{
    static const QList<QString> required{u"fileName"_s};
    ExecuteParameters parameters;
    SetValue(u"fileName"_s, &parameters, json, &ExecuteParameters::SetFileName, &JsonValueBase::GetString, required);
    PushBackAllSimpleObj(u"parameters"_s, json, &parameters, &ExecuteParameters::PushBackParameter,
                         &JsonValueBase::GetString, required);
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &parameters, &Certificate::PushBackCertificateFileName,
                         &JsonValueBase::GetString, required);
    return parameters;
}

ExitCodes PackageExecutionConverters::JsonObjectToExitCodes(const JsonObject& json)
{
    ExitCodes codes;
    PushBackAllSimpleObj(u"success"_s, json, &codes, &ExitCodes::PushBackSuccessExitCode, &JsonValueBase::GetInt, {});
    PushBackAllSimpleObj(u"rebootRequired"_s, json, &codes, &ExitCodes::PushBackRebootRequiredExitCode,
                         &JsonValueBase::GetInt, {});
    return codes;
}

ARP PackageExecutionConverters::JsonObjectToArp(const JsonObject& json)
{
    ARP arp;
    SetValue(u"id"_s, &arp, json, &ARP::SetId, &JsonValueBase::GetString, {});
    SetValue(u"publisher"_s, &arp, json, &ARP::SetPublisher, &JsonValueBase::GetString, {});
    SetValue(u"helpLink"_s, &arp, json, &ARP::SetHelpLink, &JsonValueBase::GetString, {});
    SetValue(u"urlInfoAbout"_s, &arp, json, &ARP::SetUrlInfoAbout, &JsonValueBase::GetString, {});
    SetValue(u"urlUpdateInfo"_s, &arp, json, &ARP::SetUrlUpdateInfo, &JsonValueBase::GetString, {});
    SetValue(u"icon"_s, &arp, json, &ARP::SetIcon, &DisplayConverters::JsonObjectToMediaResource, {});
    return arp;
}

Manifest PackageExecutionConverters::JsonObjectToProvide(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"version"_s};
    Manifest provide;
    SetValue(u"id"_s, &provide, json, &Manifest::SetId, &JsonValueBase::GetString, required);
    SetValue(u"version"_s, &provide, json, &Manifest::SetVersion, &JsonValueBase::GetString, required);
    SetValue(u"language"_s, &provide, json, &Manifest::SetLanguage, &JsonValueBase::GetString, required);
    SetValue(u"type"_s, &provide, json, &Manifest::SetType, &DataModel::ManifestTypeMapper::FromString, required);
    return provide;
}

} // namespace ZolvaInstaller

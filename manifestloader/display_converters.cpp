#include "manifestloader/display_converters.h"

#include "datamodel/display/display.h"
#include "datamodel/display/link_resource.h"
#include "datamodel/display/localized_resource.h"
#include "datamodel/display/media_resource.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::Display DisplayConverters::JsonObjectToDisplay(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::Display;
    RefuseUnknownMembers(json, {u"icon"_s, u"icons"_s, u"localized"_s});
    Display display;
    SetValue(u"icon"_s, &display, json, &Display::PushBackIcon, JsonObjectToMediaResource, required);
    PushBackAllObj(u"icons"_s, json, &display, &Display::PushBackIcon, JsonObjectToMediaResource, required);
    PushBackAllObj(u"localized"_s, json, &display, &Display::PushBackLocalizedResource, JsonObjectToLocalizedResource,
                   required);
    return display;
}

DataModel::LocalizedResource DisplayConverters::JsonObjectToLocalizedResource(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"language"_s, u"title"_s};
    using DataModel::LocalizedResource;
    const auto getString = &JsonValueBase::GetString;
    RefuseUnknownMembers(json, {u"language"_s, u"title"_s, u"whatsIncludedTitle"_s, u"arpName"_s, u"description"_s,
                                u"links"_s, u"version"_s, u"licenseText"_s, u"splashScreen"_s, u"descriptionInstall"_s,
                                u"descriptionModify"_s, u"descriptionRemove"_s, u"descriptionRepair"_s,
                                u"consoleDescription"_s, u"consoleDescriptionInstall"_s, u"consoleDescriptionRemove"_s,
                                u"consoleDescriptionModify"_s, u"consoleDescriptionRepair"_s});
    LocalizedResource resource;
    SetValue(u"language"_s, &resource, json, &LocalizedResource::SetLanguage, getString, required);
    SetValue(u"title"_s, &resource, json, &LocalizedResource::SetTitle, getString, required);
    SetValue(u"whatsIncludedTitle"_s, &resource, json, &LocalizedResource::SetWhatsIncludedTitle, getString, required);
    SetValue(u"arpName"_s, &resource, json, &LocalizedResource::SetArpName, getString, required);
    SetValue(u"description"_s, &resource, json, &LocalizedResource::SetDescription, getString, required);
    PushBackAllObj(u"links"_s, json, &resource, &LocalizedResource::PushBackLink, JsonObjectToLinkResource, required);
    SetValue(u"version"_s, &resource, json, &LocalizedResource::SetVersion, getString, required);
    SetValue(u"licenseText"_s, &resource, json, &LocalizedResource::SetLicenseText, JsonObjectToMediaResource,
             required);
    SetValue(u"splashScreen"_s, &resource, json, &LocalizedResource::SetSplashScreen, JsonObjectToMediaResource,
             required);
    SetValue(u"descriptionInstall"_s, &resource, json, &LocalizedResource::SetInstallDescription, getString, required);
    SetValue(u"descriptionModify"_s, &resource, json, &LocalizedResource::SetModifyDescription, getString, required);
    SetValue(u"descriptionRemove"_s, &resource, json, &LocalizedResource::SetRemoveDescription, getString, required);
    SetValue(u"descriptionRepair"_s, &resource, json, &LocalizedResource::SetRepairDescription, getString, required);
    SetValue(u"consoleDescription"_s, &resource, json, &LocalizedResource::SetConsoleDescription, getString, required);
    SetValue(u"consoleDescriptionInstall"_s, &resource, json, &LocalizedResource::SetInstallConsoleDescription,
             getString, required);
    SetValue(u"consoleDescriptionRemove"_s, &resource, json, &LocalizedResource::SetRemoveConsoleDescription, getString,
             required);
    SetValue(u"consoleDescriptionModify"_s, &resource, json, &LocalizedResource::SetModifyConsoleDescription, getString,
             required);
    SetValue(u"consoleDescriptionRepair"_s, &resource, json, &LocalizedResource::SetRepairConsoleDescription, getString,
             required);
    return resource;
}

DataModel::MediaResource DisplayConverters::JsonObjectToMediaResource(const Core::Json::JsonObject& json)
{
    static const QList<QString> required;
    using DataModel::MediaResource;
    MediaResource media;
    SetValue(u"fileName"_s, &media, json, &MediaResource::SetFileName, &JsonValueBase::GetString, required);
    SetValue(u"url"_s, &media, json, &MediaResource::SetUrl, &JsonValueBase::GetString, required);
    SetValue(u"mimeType"_s, &media, json, &MediaResource::SetMimeType, &JsonValueBase::GetString, required);
    SetValue(u"base64"_s, &media, json, &MediaResource::SetBase64, &JsonValueBase::GetString, required);
    SetValue(u"scaleFactor"_s, &media, json, &MediaResource::SetScaleFactor, &JsonValueBase::GetInt, required);
    return media;
}

DataModel::LinkResource DisplayConverters::JsonObjectToLinkResource(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"title"_s, u"url"_s};
    using DataModel::LinkResource;
    LinkResource link;
    SetValue(u"id"_s, &link, json, &LinkResource::SetId, &JsonValueBase::GetString, required);
    SetValue(u"title"_s, &link, json, &LinkResource::SetTitle, &JsonValueBase::GetString, required);
    SetValue(u"url"_s, &link, json, &LinkResource::SetUrl, &JsonValueBase::GetString, required);
    SetValue(u"fileName"_s, &link, json, &LinkResource::SetFileName, &JsonValueBase::GetString, required);
    return link;
}

} // namespace ZolvaInstaller

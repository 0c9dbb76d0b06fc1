#include "manifestloader/manifest_writer.h"

#include "core/json/json_array.h"
#include "core/json/json_document.h"
#include "core/json/json_object.h"
#include "core/log/log.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/shortcut_reference.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/enum_texts.h"
#include "datamodel/ide/plugin_dependency.h"

#include <type_traits>

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonArray;
using Core::Json::JsonDocument;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;

namespace {

void InsertHeader(const DataModel::Manifest& manifest, JsonValueBase& object)
{
    object.InsertMember(u"id"_s, manifest.GetId());
    object.InsertMember(u"version"_s, manifest.GetVersion().ToString());
    object.InsertMember(u"type"_s, DataModel::ManifestTypeMapper::ToString(manifest.GetType()));
    if (!manifest.GetLanguage().isEmpty()) {
        object.InsertMember(u"language"_s, manifest.GetLanguage());
    }
}

JsonArray Strings(const QList<QString>& texts)
{
    JsonArray array;
    for (const QString& text : texts) {
        array.PushBack(text);
    }
    return array;
}

JsonArray VersionTexts(const QList<Core::Version>& versions)
{
    JsonArray array;
    for (const Core::Version& version : versions) {
        array.PushBack(version.ToString());
    }
    return array;
}

// One object per element, in list order.
template <class T, class Build> JsonArray Objects(const QList<T>& elements, Build build)
{
    JsonArray array;
    for (const T& element : elements) {
        array.PushBack(build(element));
    }
    return array;
}

// Inserts `key` with the elements' objects unless there are none.
template <class T, class Build>
void InsertUnlessEmpty(JsonValueBase& object, const QString& key, const QList<T>& elements, Build build)
{
    if (!elements.isEmpty()) {
        object.InsertMember(key, Objects(elements, build));
    }
}

} // namespace

template <class Document> Core::ReturnCode ManifestWriter::WriteFile(const Document& document, const QString& path)
{
    Core::Log::LogInfo(u"Writing manifest content to file '%1'"_s.arg(path));
    JsonDocument json;
    json.root.SetObject();
    if constexpr (std::is_same_v<Document, DataModel::SessionManifest>) {
        FillBySessionManifest(document, json);
    } else {
        FillBySharedManifest(document, json);
    }
    return json.WriteJsonFile(path, true) == 0 ? Core::ReturnCode::Success : Core::ReturnCode::Error;
}

template Core::ReturnCode ManifestWriter::WriteFile(const DataModel::SessionManifest&, const QString&);
template Core::ReturnCode ManifestWriter::WriteFile(const DataModel::SharedManifest&, const QString&);

void ManifestWriter::FillBySessionManifest(const DataModel::SessionManifest& manifest, JsonDocument& document)
{
    Core::Log::LogInfo(u"Writing Session Manifest content to JSON document"_s);
    FillCommonManifestValue(manifest, document);
    const QList<DataModel::ActionInstall> eclipseInstall = manifest.GetEclipseInstallActions();
    const QList<DataModel::ActionRemove> eclipseRemove = manifest.GetEclipseRemoveActions();
    const QList<DataModel::VSActionInstall> vsInstall = manifest.GetVSInstallActions();
    const QList<DataModel::VSActionRemove> vsRemove = manifest.GetVSRemoveActions();
    const QList<DataModel::DeferredCustomAction> deferred = manifest.GetDeferredCustomActionActions();

    // The Eclipse path is kept even without actions, so that a save and a
    // reload never lose it.
    if (!eclipseInstall.isEmpty() || !eclipseRemove.isEmpty() || !manifest.GetEclipsePath().isEmpty()) {
        JsonObject eclipse;
        eclipse.InsertMember(u"path"_s, manifest.GetEclipsePath());
        InsertUnlessEmpty(eclipse, u"install"_s, eclipseInstall, &ActionInstallToJsonObject);
        InsertUnlessEmpty(eclipse, u"remove"_s, eclipseRemove, &ActionRemoveToJsonObject);
        document.root.InsertMember(u"eclipse"_s, eclipse);
    }
    if (!vsInstall.isEmpty() || !vsRemove.isEmpty()) {
        JsonObject visualStudio;
        InsertUnlessEmpty(visualStudio, u"install"_s, vsInstall, &VSActionInstallToJsonObject);
        InsertUnlessEmpty(visualStudio, u"remove"_s, vsRemove, &VSActionRemoveToJsonObject);
        document.root.InsertMember(u"visualStudio"_s, visualStudio);
    }
    InsertUnlessEmpty(document.root, u"deferredCustomActions"_s, deferred, &DeferredCustomActionToJsonObject);
    Core::Log::LogInfo(u"Writing Session Manifest content to JSON document - done"_s);
}

void ManifestWriter::FillBySharedManifest(const DataModel::SharedManifest& manifest, JsonDocument& document)
{
    Core::Log::LogInfo(u"Writing Shared Manifest content to JSON document"_s);
    FillCommonManifestValue(manifest, document);
    document.root.InsertMember(u"shortcuts"_s, Objects(manifest.GetShortcuts(), &ShortcutToJsonObject));
}

void ManifestWriter::FillByDownloadConfiguration(const DataModel::DownloadConfigurationManifest& manifest,
                                                 JsonDocument& document)
{
    document.root.InsertMember(u"id"_s, manifest.GetId());
    document.root.InsertMember(u"version"_s, manifest.GetVersion().ToString());
    document.root.InsertMember(u"type"_s, DataModel::ManifestTypeMapper::ToString(manifest.GetType()));
    document.root.InsertMember(u"manifestVersion"_s, manifest.GetManifestVersion().ToString());
    const DataModel::StartupProduct product = manifest.GetStartupProduct();
    if (product.GetId().isEmpty()) {
        return;
    }
    JsonObject startup;
    startup.InsertMember(u"id"_s, product.GetId());
    startup.InsertMember(u"version"_s, product.GetVersion().ToString());
    if (!product.GetLanguage().isEmpty()) {
        startup.InsertMember(u"language"_s, product.GetLanguage());
    }
    if (!product.GetPackageId().isEmpty()) {
        startup.InsertMember(u"packageId"_s, product.GetPackageId());
    }
    document.root.InsertMember(u"startupProduct"_s, startup);
    JsonArray localized;
    const DataModel::Display display = manifest.GetDisplay(); // a copy: keep it while walking its map
    const auto& resources = display.GetAllLocalizedResources();
    for (auto resource = resources.cbegin(); resource != resources.cend(); ++resource) {
        JsonObject title;
        title.InsertMember(u"language"_s, resource.key());
        title.InsertMember(u"title"_s, resource.value().GetTitle());
        localized.PushBack(title);
    }
    JsonObject displayObject;
    displayObject.InsertMember(u"localized"_s, localized);
    document.root.InsertMember(u"display"_s, displayObject);
    JsonArray packages;
    for (const DataModel::Manifest& package : manifest.GetPackages()) {
        JsonObject entry;
        InsertHeader(package, entry);
        packages.PushBack(entry);
    }
    document.root.InsertMember(u"packages"_s, packages);
}

void ManifestWriter::FillByStateManifest(const DataModel::StateManifest& manifest, JsonDocument& document)
{
    document.root.InsertMember(u"id"_s, manifest.GetId());
    document.root.InsertMember(u"version"_s, manifest.GetVersion().ToString());
    document.root.InsertMember(u"type"_s, DataModel::ManifestTypeMapper::ToString(manifest.GetType()));
    document.root.InsertMember(u"manifestVersion"_s, manifest.GetManifestVersion().ToString());
    // A date never set is left out (the reader takes a missing one), not
    // written as an empty text that no reader accepts.
    if (manifest.GetInstallDate().isValid()) {
        document.root.InsertMember(u"installDate"_s, manifest.GetInstallDateString());
    }
    if (manifest.GetModifyDate().isValid()) {
        document.root.InsertMember(u"modifyDate"_s, manifest.GetModifyDateString());
    }
    const QHash<QString, QString> settings = manifest.GetSettings();
    QStringList names = settings.keys();
    names.sort();
    JsonObject settingsObject;
    for (const QString& name : names) {
        settingsObject.InsertMember(name, settings.value(name));
    }
    document.root.InsertMember(u"settings"_s, settingsObject);
    JsonArray packages;
    for (const DataModel::PackageState& state : manifest.GetPackages()) {
        JsonObject entry;
        entry.InsertMember(u"id"_s, state.GetId());
        entry.InsertMember(u"version"_s, state.GetVersion().ToString());
        if (!state.GetLanguage().isEmpty()) {
            entry.InsertMember(u"language"_s, state.GetLanguage());
        }
        entry.InsertMember(u"type"_s, DataModel::ManifestTypeMapper::ToString(state.GetType()));
        const bool installed = state.GetInstallationState() == DataModel::InstallationState::installed;
        entry.InsertMember(u"installState"_s, installed ? u"Installed"_s : u"NotInstalled"_s);
        if (installed) {
            entry.InsertMember(u"installDir"_s, state.GetInstallationDirectory());
            entry.InsertMember(u"installSize"_s, static_cast<long long>(state.GetInstallationSize()));
        }
        packages.PushBack(entry);
    }
    document.root.InsertMember(u"packages"_s, packages);
}

void ManifestWriter::FillCommonManifestValue(const DataModel::Manifest& manifest, JsonDocument& document)
{
    InsertHeader(manifest, document.root);
}

JsonObject ManifestWriter::PluginDependencyToJsonObject(const DataModel::PluginDependency& dependency)
{
    JsonObject object;
    object.InsertMember(u"id"_s, dependency.GetId());
    object.InsertMember(u"version"_s, dependency.GetVersion().ToString());
    return object;
}

JsonObject ManifestWriter::ActionInstallToJsonObject(const DataModel::ActionInstall& action)
{
    JsonObject object;
    object.InsertMember(u"id"_s, action.GetId());
    object.InsertMember(u"version"_s, action.GetVersion().ToString());
    object.InsertMember(u"fileName"_s, action.GetFileName());
    object.InsertMember(u"dependencies"_s, Objects(action.GetPluginDependencies(), &PluginDependencyToJsonObject));
    return object;
}

JsonObject ManifestWriter::ActionRemoveToJsonObject(const DataModel::ActionRemove& action)
{
    JsonObject object;
    object.InsertMember(u"id"_s, action.GetId());
    object.InsertMember(u"version"_s, action.GetVersion().ToString());
    return object;
}

JsonObject ManifestWriter::VSActionInstallToJsonObject(const DataModel::VSActionInstall& action)
{
    JsonObject object = ActionInstallToJsonObject(action);
    object.InsertMember(u"vsVersion"_s, VersionTexts(action.GetVSVersions()));
    return object;
}

JsonObject ManifestWriter::VSActionRemoveToJsonObject(const DataModel::VSActionRemove& action)
{
    JsonObject object = ActionRemoveToJsonObject(action);
    object.InsertMember(u"vsVersion"_s, VersionTexts(action.GetVSVersions()));
    return object;
}

JsonObject ManifestWriter::DeferredCustomActionToJsonObject(const DataModel::DeferredCustomAction& action)
{
    // The working directory and the certificate file names are written too:
    // the run that completes the session needs both, the certificates to
    // check what it is about to run.
    JsonObject object;
    object.InsertMember(u"id"_s, action.GetId());
    object.InsertMember(u"workingDirectory"_s, action.GetWorkingDirectory());
    object.InsertMember(u"fileName"_s, action.GetFileName());
    object.InsertMember(u"function"_s, action.GetFunction());
    object.InsertMember(u"ignoreFailure"_s, action.GetIgnoreFailure());
    object.InsertMember(u"manifestPath"_s, action.GetManifestPath());
    if (!action.GetInstallDir().isEmpty()) {
        object.InsertMember(u"installDir"_s, action.GetInstallDir());
    }
    object.InsertMember(u"parameters"_s, Strings(action.GetParameters()));
    if (!action.GetProperties().isEmpty()) {
        object.InsertMember(u"properties"_s, Strings(action.GetProperties()));
    }
    object.InsertMember(u"certificateFileNames"_s, Strings(action.GetCertificateFileNames()));
    return object;
}

JsonObject ManifestWriter::ManifestToJsonObject(const DataModel::Manifest& manifest)
{
    JsonObject object;
    InsertHeader(manifest, object);
    return object;
}

JsonObject ManifestWriter::ShortcutToJsonObject(const DataModel::ShortcutReference& shortcut)
{
    JsonObject object;
    object.InsertMember(u"id"_s, shortcut.GetId());
    object.InsertMember(u"path"_s, shortcut.GetPath());
    object.InsertMember(u"packages"_s, Objects(shortcut.GetPackages(), &ManifestToJsonObject));
    return object;
}

} // namespace ZolvaInstaller

#pragma once

#include "core/core_enums.h"

#include <QString>

namespace ZolvaInstaller {

namespace Core::Json {
class JsonDocument;
class JsonObject;
} // namespace Core::Json

namespace DataModel {
class ActionInstall;
class ActionRemove;
class DeferredCustomAction;
class DownloadConfigurationManifest;
class Manifest;
class PluginDependency;
class SessionManifest;
class SharedManifest;
class ShortcutReference;
class StateManifest;
class VSActionInstall;
class VSActionRemove;
} // namespace DataModel

// Writes the documents the system changes while it runs, the session and
// the shared manifest, as pretty JSON that their readers load back: every
// key a reader reads is written under the name and in the shape it expects.
// Empty groups (`eclipse` without path and actions, `visualStudio`,
// `deferredCustomActions`) are left out; the lists inside an element are
// written even when empty. Static functions without state.
class ManifestWriter {
public:
    ManifestWriter() = delete;

    // Writes `document` (a SessionManifest or a SharedManifest) to `path`:
    // the file is replaced as a whole or not at all (a temporary file in the
    // same folder, synced, then renamed over it) and a missing folder is
    // created. Success, or Error when the file could not be written (the
    // reason is logged as a warning and the old file stays). A header type
    // without a text form throws before anything is written.
    template <class Document> static Core::ReturnCode WriteFile(const Document& document, const QString& path);

    // Add their members to the document's root, which must be an object.
    static void FillBySessionManifest(const DataModel::SessionManifest& manifest, Core::Json::JsonDocument& document);
    static void FillBySharedManifest(const DataModel::SharedManifest& manifest, Core::Json::JsonDocument& document);
    // The state manifest as the installer writes it beside a package: `id`,
    // `version`, `type`, `manifestVersion`, the two dates (each only when
    // set), `settings` (sorted
    // by name) and one entry per package state in list order (`id`,
    // `version`, `language` when not empty, `type`, `installState`, and
    // `installDir` and `installSize` for an installed one).
    static void FillByStateManifest(const DataModel::StateManifest& manifest, Core::Json::JsonDocument& document);
    // The download-only configuration as the installer writes it beside a
    // download: `id`, `version`, `type`, `manifestVersion`; and, when it has
    // a startup product, `startupProduct` (`id`, `version`, `language` and
    // `packageId` when set), `display` (the titles by language, ascending)
    // and `packages` (each header: `id`, `version`, `type`, `language` when
    // set).
    static void FillByDownloadConfiguration(const DataModel::DownloadConfigurationManifest& manifest,
                                            Core::Json::JsonDocument& document);
    // `id`, `version`, `type`, and `language` when it is not empty.
    static void FillCommonManifestValue(const DataModel::Manifest& manifest, Core::Json::JsonDocument& document);

    static Core::Json::JsonObject PluginDependencyToJsonObject(const DataModel::PluginDependency& dependency);
    static Core::Json::JsonObject ActionInstallToJsonObject(const DataModel::ActionInstall& action);
    static Core::Json::JsonObject ActionRemoveToJsonObject(const DataModel::ActionRemove& action);
    static Core::Json::JsonObject VSActionInstallToJsonObject(const DataModel::VSActionInstall& action);
    static Core::Json::JsonObject VSActionRemoveToJsonObject(const DataModel::VSActionRemove& action);
    static Core::Json::JsonObject DeferredCustomActionToJsonObject(const DataModel::DeferredCustomAction& action);
    static Core::Json::JsonObject ManifestToJsonObject(const DataModel::Manifest& manifest);
    static Core::Json::JsonObject ShortcutToJsonObject(const DataModel::ShortcutReference& shortcut);
};

extern template Core::ReturnCode ManifestWriter::WriteFile(const DataModel::SessionManifest&, const QString&);
extern template Core::ReturnCode ManifestWriter::WriteFile(const DataModel::SharedManifest&, const QString&);

} // namespace ZolvaInstaller

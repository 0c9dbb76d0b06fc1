#pragma once

// The round trip of the documents this system writes: what loads is written,
// the written text must load again and be written to the same text.

#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "fuzz/manifestloader/manifest_fuzz_support.h"
#include "manifestloader/manifest_writer.h"

namespace ZolvaInstaller::Fuzz {

inline QByteArray Written(const DataModel::SessionManifest& manifest)
{
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillBySessionManifest(manifest, document);
    return document.root.Stringify(false).toUtf8();
}

inline QByteArray Written(const DataModel::SharedManifest& manifest)
{
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillBySharedManifest(manifest, document);
    return document.root.Stringify(false).toUtf8();
}

inline QByteArray Written(const DataModel::StateManifest& manifest)
{
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillByStateManifest(manifest, document);
    return document.root.Stringify(false).toUtf8();
}

inline QByteArray Written(const DataModel::DownloadConfigurationManifest& manifest)
{
    Core::Json::JsonDocument document;
    document.root.SetObject();
    ManifestWriter::FillByDownloadConfiguration(manifest, document);
    return document.root.Stringify(false).toUtf8();
}

template <class T> void CheckRoundTrip(const QByteArray& file)
{
    const std::unique_ptr<T> loaded = Load<T>(file);
    if (!loaded) {
        return;
    }
    QByteArray first;
    try {
        first = Written(*loaded);
    } catch (const Core::CoreException&) {
        return; // a header the text form cannot hold is refused before writing
    }
    const std::unique_ptr<T> reloaded = Load<T>(first);
    Check(reloaded != nullptr);
    Check(Written(*reloaded) == first);
}

} // namespace ZolvaInstaller::Fuzz

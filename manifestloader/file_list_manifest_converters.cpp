#include "manifestloader/file_list_manifest_converters.h"

#include "core/log/log.h"
#include "datamodel/documents/file_list_manifest.h"
#include "manifestloader/checksum_key_reading_p.h"
#include "manifestloader/member_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

std::unique_ptr<DataModel::FileListManifest>
FileListManifestConverters::ConvertToFileListManifest(const Core::Json::JsonObject& json)
{
    Core::Log::LogInfo(u"Deserializing File List Manifest from JSON"_s);
    auto manifest = std::make_unique<DataModel::FileListManifest>();
    SetCommonManifestValue(manifest.get(), json, DataModel::ManifestType::filelistmanifest);

    ForEachElementOfArray(u"files"_s, json, [&](const JsonValueBase& element) {
        const Core::Json::JsonObject entry = element.GetJsonObject();
        if (!entry.HasMember(u"fileName"_s)) {
            return;
        }
        DataModel::File file;
        SetValue(u"fileName"_s, &file, entry, &DataModel::File::SetFileName, &JsonValueBase::GetString, {});
        ReadCheckSumKeys(entry, file);
        manifest->AppendFile(file);
    });
    ReadIfPresent(u"folderMapping"_s, json, [&](const JsonValueBase& value) {
        if (!value.IsObject()) {
            return;
        }
        ForEachMemberOf(u"folderMapping"_s, json, [&](const QString& name, const JsonValueBase& folder) {
            const QString path = folder.GetString();
            if (!name.isEmpty() && !path.isEmpty()) {
                manifest->InsertFolderMapping(name, path);
            }
        });
    });

    Core::Log::LogInfo(u"Deserializing File List Manifest from JSON - done."_s);
    return manifest;
}

} // namespace ZolvaInstaller

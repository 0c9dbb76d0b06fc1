#include "stowkeeper/installunits/file_list_loading.h"

#include "core/core_exception.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/utils/signature_check.h"
#include "datamodel/documents/file_list_manifest.h"

namespace ZolvaInstaller::InstallUnits {

namespace {

using Core::Json::JsonValueBase;

const struct {
    const char* key;
    Core::ChecksumAlgorithm algorithm;
} checksumKeys[] = {
    {"sha256", Core::ChecksumAlgorithm::Sha256},
    {"sha384", Core::ChecksumAlgorithm::Sha384},
    {"sha512", Core::ChecksumAlgorithm::Sha512},
};

QString TextMember(const JsonValueBase& object, const char* key)
{
    return object.HasMember(key) ? object.At(key).GetString() : QString();
}

DataModel::File FileOf(const JsonValueBase& entry)
{
    DataModel::File file;
    file.SetFileName(entry.At("fileName").GetString());
    for (const auto& checksumKey : checksumKeys) {
        if (entry.HasMember(checksumKey.key)) {
            DataModel::CheckSum checksum;
            checksum.SetAlgorithm(checksumKey.algorithm);
            checksum.SetValue(entry.At(checksumKey.key).GetString());
            file.PushBackCheckSum(checksum);
        }
    }
    return file;
}

} // namespace

std::unique_ptr<DataModel::FileListManifest> LoadSignedFileListManifest(const QString& path)
{
    if (!Core::Utils::Signature::Verify(path)) {
        throw Core::CoreException(
            QString("Signature verification failed.\nFailed to verify signature of '%1'").arg(path));
    }
    Core::Log::LogInfo(QString("Loading manifest file '%1'").arg(path));
    Core::Json::JsonDocument document;
    if (document.ParseJsonFile(path) != 0 || !document.root.IsObject()) {
        throw Core::Json::JsonParseException(
            QString("Failed to load manifest file.\nCannot read JSON document %1, it is corrupted or has wrong format.")
                .arg(path));
    }
    const JsonValueBase& root = document.root;
    const QString type = TextMember(root, "type");
    if (type != "filelistmanifest") {
        throw Core::CoreException(
            QString("Failed to load filelist manifest '%1': its type is '%2', not 'filelistmanifest'.")
                .arg(path, type));
    }
    auto manifest = std::make_unique<DataModel::FileListManifest>();
    manifest->SetId(TextMember(root, "id"));
    manifest->SetVersion(TextMember(root, "version"));
    if (root.HasMember("language")) {
        manifest->SetLanguage(root.At("language").GetString());
    }
    if (root.HasMember("files")) {
        const JsonValueBase files = root.At("files");
        for (auto entry = files.ValueBegin(); entry != files.ValueEnd(); ++entry) {
            const JsonValueBase value = *entry;
            if (value.IsObject() && value.HasMember("fileName")) {
                manifest->AppendFile(FileOf(value));
            }
        }
    }
    if (root.HasMember("folderMapping")) {
        const JsonValueBase mapping = root.At("folderMapping");
        for (auto member = mapping.MemberBegin(); member != mapping.MemberEnd(); ++member) {
            manifest->InsertFolderMapping((*member).Name(), (*member).Value().GetString());
        }
    }
    return manifest;
}

} // namespace ZolvaInstaller::InstallUnits

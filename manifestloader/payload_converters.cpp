#include "manifestloader/payload_converters.h"

#include "datamodel/payload/check_sum.h"
#include "datamodel/payload/payload.h"
#include "datamodel/relative_path.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::ChecksumAlgorithm;
using Core::Json::JsonValueBase;
using DataModel::CheckSum;
using DataModel::Payload;

namespace {

// A checksum spelled as the key of its algorithm ("sha256": "<digest>").
void ReadCheckSum(const QString& key, ChecksumAlgorithm algorithm, const Core::Json::JsonObject& json, Payload& payload)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const JsonValueBase& value) {
        CheckSum checkSum;
        checkSum.SetAlgorithm(algorithm);
        checkSum.SetValue(value.GetString());
        payload.PushBackCheckSum(checkSum);
    });
}

} // namespace

Payload PayloadConverters::JsonObjectToPayload(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"fileName"_s};
    Payload payload;
    SetValue(u"cache"_s, &payload, json, &Payload::SetCache, &JsonValueBase::GetBool, required);
    SetValue(u"preDownload"_s, &payload, json, &Payload::SetPreDownload, &JsonValueBase::GetBool, required);
    SetValue(u"fileName"_s, &payload, json, &Payload::SetFileName, &JsonValueBase::GetString, required);
    DataModel::CheckContainedRelativePath(payload.GetFileName());
    SetValue(u"size"_s, &payload, json, &Payload::SetSize, &JsonValueBase::GetInt64, required);
    SetValue(u"url"_s, &payload, json, &Payload::SetUrl, &JsonValueBase::GetString, required);
    ReadCheckSum(u"sha256"_s, ChecksumAlgorithm::Sha256, json, payload);
    ReadCheckSum(u"sha384"_s, ChecksumAlgorithm::Sha384, json, payload);
    ReadCheckSum(u"sha512"_s, ChecksumAlgorithm::Sha512, json, payload);
    return payload;
}

CheckSum PayloadConverters::JsonObjectToCheckSum(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"checksum"_s, u"algorithm"_s};
    CheckSum checkSum;
    SetValue(u"checksum"_s, &checkSum, json, &CheckSum::SetValue, &JsonValueBase::GetString, required);
    SetValue(u"algorithm"_s, &checkSum, json, &CheckSum::SetAlgorithm, checksumAlgorithm, required);
    return checkSum;
}

} // namespace ZolvaInstaller

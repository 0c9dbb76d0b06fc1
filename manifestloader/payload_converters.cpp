/*
 * Turns the JSON form of a payload and of a lone checksum into data model objects. Both methods
 * fill a local object key by key and return it by value. For a payload the file name is checked
 * straight after it is stored, before size, URL and checksums are read, so a bad name is reported
 * ahead of a fault in those.
 */
#include "manifestloader/payload_converters.h"

#include "core/core_exception.h"
#include "datamodel/payload/check_sum.h"
#include "datamodel/payload/payload.h"
#include "datamodel/relative_path.h"
#include "manifestloader/checksum_key_reading_p.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;
using DataModel::CheckSum;
using DataModel::Payload;

Payload PayloadConverters::JsonObjectToPayload(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"fileName"_s};
    Payload payload;
    SetValue(u"cache"_s, &payload, json, &Payload::SetCache, &JsonValueBase::GetBool, required);
    SetValue(u"preDownload"_s, &payload, json, &Payload::SetPreDownload, &JsonValueBase::GetBool, required);
    SetValue(u"fileName"_s, &payload, json, &Payload::SetFileName, &JsonValueBase::GetString, required);
    // The check is given just the name, not the JSON around it, so the handler adds the text found
    // and the member name. Catching by reference and rethrowing with a bare throw keeps the
    // exception's dynamic type: a LogicErrorException stays one for the callers.
    try {
        DataModel::CheckContainedFileName(payload.GetFileName());
    } catch (Core::CoreException& failure) {
        failure.SetFound(QString("a string \"%1\"").arg(payload.GetFileName()));
        failure.PrependMember(u"fileName"_s);
        throw;
    }
    SetValue(u"size"_s, &payload, json, &Payload::SetSize, &JsonValueBase::GetInt64, required);
    SetValue(u"url"_s, &payload, json, &Payload::SetUrl, &JsonValueBase::GetString, required);
    ReadCheckSumKeys(json, payload);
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

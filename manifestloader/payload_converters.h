#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class CheckSum;
class Payload;
} // namespace DataModel

// Payloads (the files a manifest names, with their checksums) and single
// checksum objects.
class PayloadConverters : public virtual ManifestConverters {
public:
    // Keys, in reading order: "cache", "preDownload" (booleans), "fileName"
    // (string, required), "size" (64-bit integer), "url" (string), then the
    // checksums "sha256", "sha384", "sha512" (strings), appended in that
    // order whatever their order in the object. Other keys are ignored.
    //
    // The file name is stored as written, but it must stay inside the folder
    // it is later joined to: an absolute name or one with a ".." component
    // throws Core::LogicErrorException "Incorrect relative path: " plus the
    // name. A checksum text that is not letters and digits throws
    // Core::LogicErrorException "Incorrect checkSum format: " plus the text.
    static DataModel::Payload JsonObjectToPayload(const Core::Json::JsonObject& json);

    // An object {"checksum": "<digest>", "algorithm": "sha256"}; both keys
    // are required. The algorithm goes through the checksumAlgorithm table
    // (any letter case); an absent one throws ManifestSchemaException
    // "the required member 'algorithm' is missing", an unknown one "the
    // member 'algorithm' holds no allowed value".
    static DataModel::CheckSum JsonObjectToCheckSum(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller

#pragma once

#include "core/json/json_object.h"
#include "datamodel/payload/check_sum.h"
#include "manifestloader/manifest_field_binding.h"

#include <QString>

namespace ZolvaInstaller {

// The checksums of a file spelled as the keys of their algorithms
// ("sha256": "<digest>", then "sha384", then "sha512", whatever their order
// in the object), each present one handed to `owner.PushBackCheckSum`. A
// value that is not a string throws "JSON value 'sha256' is not string", one
// that is not letters and digits the data model's "Incorrect checkSum
// format: " plus the text.
template <class Owner> void ReadCheckSumKeys(const Core::Json::JsonObject& json, Owner& owner)
{
    using namespace Qt::StringLiterals;
    const auto read = [&](const QString& key, Core::ChecksumAlgorithm algorithm) {
        ManifestFieldBinding::ReadIfPresent(key, json, [&](const Core::Json::JsonValueBase& value) {
            DataModel::CheckSum checkSum;
            checkSum.SetAlgorithm(algorithm);
            checkSum.SetValue(value.GetString());
            owner.PushBackCheckSum(checkSum);
        });
    };
    read(u"sha256"_s, Core::ChecksumAlgorithm::Sha256);
    read(u"sha384"_s, Core::ChecksumAlgorithm::Sha384);
    read(u"sha512"_s, Core::ChecksumAlgorithm::Sha512);
}

} // namespace ZolvaInstaller

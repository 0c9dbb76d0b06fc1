#pragma once

#include <QString>

#include <functional>

namespace ZolvaInstaller::DataModel {
class Payload;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Whether the payload's file at the path may be used.
using PayloadVerifier = std::function<bool(const DataModel::Payload& payload, const QString& path)>;

// The file exists and passes the strongest of the payload's checksums; a
// payload without a checksum fails.
bool DefaultPayloadVerify(const DataModel::Payload& payload, const QString& path);
// As DefaultPayloadVerify for a cached payload; a payload that is not cached
// is not looked at and passes.
bool CachedPayloadVerify(const DataModel::Payload& payload, const QString& path);

} // namespace ZolvaInstaller::Stowkeeper::Sequence

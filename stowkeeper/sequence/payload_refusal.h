#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {
class Payload;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::Stowkeeper::Sequence {

// Why the payload's file at the path was refused, for the user: that it is
// missing, or the checksum the package expects and the one the file has.
QString DescribePayloadRefusal(const DataModel::Payload& payload, const QString& path);

} // namespace ZolvaInstaller::Stowkeeper::Sequence

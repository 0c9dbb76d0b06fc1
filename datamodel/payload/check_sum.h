#pragma once

#include "core/checksum_algorithm.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// One expected digest of a file and its algorithm.
class CheckSum {
public:
    CheckSum() = default;

    void SetAlgorithm(const Core::ChecksumAlgorithm& algorithm) { this->algorithm = algorithm; }
    // Letters and digits only, stored as given (no case change). Throws
    // Core::LogicErrorException "Incorrect checkSum format: " plus the text;
    // the old value stays.
    void SetValue(const QString& value);

    Core::ChecksumAlgorithm GetAlgorithm() const { return algorithm; }
    QString GetValue() const { return value; }

private:
    Core::ChecksumAlgorithm algorithm = Core::ChecksumAlgorithm::Sha256;
    QString value;
};

} // namespace ZolvaInstaller::DataModel

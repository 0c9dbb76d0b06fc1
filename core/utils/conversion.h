#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Sizes as the short texts users see: 512 Bytes, 1.5 KB, 700 MB, 2.3 GB.
class Conversion {
public:
    enum Measure { Bytes = 0, KB = 1, MB = 2, GB = 3 };

    // Units are powers of 1024; one decimal above bytes, trailing zeros
    // dropped; a negative size keeps its sign.
    static QString SizeToString(const double& size);

    static const QMap<Measure, QString> StandartMeasureString;
};

}  // namespace ZolvaInstaller::Core::Utils

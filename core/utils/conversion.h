#pragma once

#include <QMap>
#include <QPair>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// Sizes as the short texts users see: 512 Bytes, 1.5 KB, 700 MB, 2.3 GB,
// 4.5 TB; the largest unit is the PB.
class Conversion {
public:
    enum Measure { Bytes = 0, KB = 1, MB = 2, GB = 3, TB = 4, PB = 5 };

    // Units are powers of 1024; one decimal above bytes, trailing zeros
    // dropped; a negative size keeps its sign.
    static QString SizeToString(const double& size);
    // Two sizes that are shown side by side (what is free, what is needed):
    // their short texts, or both as exact byte counts when the short texts
    // would read the same for different sizes.
    static QPair<QString, QString> SizesToCompare(qint64 first, qint64 second);

    static const QMap<Measure, QString> StandartMeasureString;
};

}  // namespace ZolvaInstaller::Core::Utils

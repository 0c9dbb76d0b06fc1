#include "core/utils/conversion.h"

#include <QObject>

#include <cmath>

namespace ZolvaInstaller::Core::Utils {

const QMap<Conversion::Measure, QString> Conversion::StandartMeasureString = {
    {Conversion::Bytes, QObject::tr("%1 Bytes")},
    {Conversion::KB, QObject::tr("%1 KB")},
    {Conversion::MB, QObject::tr("%1 MB")},
    {Conversion::GB, QObject::tr("%1 GB")},
};

namespace {

// The largest double below one half: rounding that never carries a value
// just below .5 up.
constexpr double kJustBelowHalf = 0.49999999999999994;

double RoundToWhole(double value)
{
    return std::trunc(value + kJustBelowHalf);
}

double RoundToOneDecimal(double value)
{
    return std::trunc(value * 10 + kJustBelowHalf) / 10;
}

}  // namespace

QString Conversion::SizeToString(const double& size)
{
    const double a = std::fabs(size);
    Measure unit = Bytes;
    double value = 0;
    if (a < 1024) {
        value = RoundToWhole(a);
    } else if (a < 1048576) {
        unit = KB;
        value = RoundToOneDecimal(a / 1024);
    } else if (a < 1073741824) {
        unit = MB;
        value = RoundToOneDecimal(a / 1024 / 1024);
    } else {
        unit = GB;
        value = RoundToOneDecimal(a / 1024 / 1024 / 1024);
    }
    QString number = QString::number(value, 'g', 6);
    if (std::signbit(size)) {
        number = "-" + number;
    }
    const QString format = StandartMeasureString.value(unit);
    return QObject::tr(format.toUtf8().constData()).arg(number);
}

}  // namespace ZolvaInstaller::Core::Utils

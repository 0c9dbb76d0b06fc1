/*
 * Turns byte counts into short texts. The magnitude is scaled by 1024, rounded and given its sign
 * back, then put into the unit's pattern. Comparing two sizes builds on this and falls back to
 * exact counts when the texts collide.
 */
#include "core/utils/conversion.h"

#include <QObject>

#include <cmath>

namespace ZolvaInstaller::Core::Utils {

// Filled during static initialization, normally before a translator is installed, so the patterns
// are translated again at each use.
const QMap<Conversion::Measure, QString> Conversion::StandartMeasureString = {
    {Conversion::Bytes, QObject::tr("%1 Bytes")},
    {Conversion::KB, QObject::tr("%1 KB")},
    {Conversion::MB, QObject::tr("%1 MB")},
    {Conversion::GB, QObject::tr("%1 GB")},
    {Conversion::TB, QObject::tr("%1 TB")},
    {Conversion::PB, QObject::tr("%1 PB")},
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
    // Expects a value that is not negative: 1.55 becomes 15.5, then 16, then 1.6.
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
    } else {
        double scaled = a / 1024;
        unit = KB;
        // 2684354560 passes 2621440 KB and 2560 MB and stops at 2.5 GB; beyond PB the number just
        // grows.
        while (scaled >= 1024 && unit < PB) {
            scaled /= 1024;
            unit = Measure(unit + 1);
        }
        value = RoundToOneDecimal(scaled);
    }
    // Fixed notation, never an exponent; a whole number without its ".0".
    QString number = QString::number(value, 'f', 1);
    if (number.endsWith(".0")) {
        number.chop(2);
    }
    if (std::signbit(size)) {
        number = "-" + number;
    }
    const QString format = StandartMeasureString.value(unit);
    return QObject::tr(format.toUtf8().constData()).arg(number);
}

QPair<QString, QString> Conversion::SizesToCompare(qint64 first, qint64 second)
{
    const QString firstText = SizeToString(double(first));
    const QString secondText = SizeToString(double(second));
    // 1048576 and 1048600 both read "1 MB", so they go on to exact counts; equal sizes keep the
    // short text.
    if (first == second || firstText != secondText) {
        return {firstText, secondText};
    }
    const QString bytes = StandartMeasureString.value(Bytes);
    return {QObject::tr(bytes.toUtf8().constData()).arg(first), QObject::tr(bytes.toUtf8().constData()).arg(second)};
}

}  // namespace ZolvaInstaller::Core::Utils

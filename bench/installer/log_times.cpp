/*
 * Turns log lines into seconds since midnight and finds the times of chosen lines. LinesOf
 * supplies the lines, and the searches pass their candidates to TimeOf, so a time they return
 * comes from a line that starts with a full stamp.
 */
#include "bench/installer/log_times.h"

#include <QFile>
#include <QRegularExpression>

namespace ZolvaInstaller::Bench {

std::optional<double> TimeOf(const QString& line)
{
    static const QRegularExpression stamp(R"(^\d\d/\d\d/\d{4} (\d\d):(\d\d):(\d\d):(\d{3}) )");
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // 01:02:03:450 becomes (1 * 60 + 2) * 60 + 3 + 0.45 = 3723.45; the date is matched but not
    // used.
    return ((match.captured(1).toInt() * 60 + match.captured(2).toInt()) * 60 + match.captured(3).toInt()) +
           match.captured(4).toInt() / 1000.0;
}

QStringList LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A closing newline leaves an empty last entry, and an empty file gives one empty line.
    return QString::fromUtf8(file.readAll()).split('\n');
}

std::optional<double> FirstWith(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines) {
        if (line.contains(text)) {
            // The first match decides: if it has no stamp, the result is empty and later matches
            // are not tried.
            return TimeOf(line);
        }
    }
    return std::nullopt;
}

std::optional<double> LastWith(const QStringList& lines, const QString& text)
{
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->contains(text)) {
            return TimeOf(*line);
        }
    }
    return std::nullopt;
}

std::optional<double> LastTime(const QStringList& lines)
{
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        // Unlike the searches by text, this goes on past lines without a stamp.
        if (const std::optional<double> time = TimeOf(*line)) {
            return time;
        }
    }
    return std::nullopt;
}

}  // namespace ZolvaInstaller::Bench

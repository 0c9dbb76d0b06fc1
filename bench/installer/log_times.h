#pragma once

// Reading times out of the logs a run left, for the benchmarks that tell
// where a run's time went.

#include <QString>
#include <QStringList>

#include <optional>

namespace ZolvaInstaller::Bench {

// The time of day of a log line ("MM/DD/YYYY hh:mm:ss:mmm : ..."), in
// seconds; nothing for a line without one.
std::optional<double> TimeOf(const QString& line);

// The lines of the file at `path`; none when it cannot be read.
QStringList LinesOf(const QString& path);

// The time of the first line holding `text`.
std::optional<double> FirstWith(const QStringList& lines, const QString& text);

// The time of the last line holding `text`.
std::optional<double> LastWith(const QStringList& lines, const QString& text);

// The time of the last line that has one.
std::optional<double> LastTime(const QStringList& lines);

}  // namespace ZolvaInstaller::Bench

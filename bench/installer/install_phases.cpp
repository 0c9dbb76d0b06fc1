#include "bench/installer/install_phases.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace ZolvaInstaller::Bench {

namespace {

// The time of day of a log line ("MM/DD/YYYY hh:mm:ss:mmm : ..."), in
// seconds; nothing for a line without one.
std::optional<double> TimeOf(const QString& line)
{
    static const QRegularExpression stamp(R"(^\d\d/\d\d/\d{4} (\d\d):(\d\d):(\d\d):(\d{3}) )");
    const QRegularExpressionMatch match = stamp.match(line);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return ((match.captured(1).toInt() * 60 + match.captured(2).toInt()) * 60 + match.captured(3).toInt()) +
           match.captured(4).toInt() / 1000.0;
}

QStringList LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n');
}

// The time of the first line holding `text`.
std::optional<double> FirstWith(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines) {
        if (line.contains(text)) {
            return TimeOf(line);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<InstallPhases> ReadInstallPhases(const QString& mainLog, const QString& logFolder)
{
    const QStringList lines = LinesOf(mainLog);
    const std::optional<double> launched = FirstWith(lines, ">>> THE INSTALLER IS LAUNCHED <<<");
    const std::optional<double> passed = FirstWith(lines, "PreRequisite for free disk space passed");
    const std::optional<double> ended = FirstWith(lines, ">>> THE INSTALLER FINISHED WITH CODE");
    // The back ends' logs lie beside the installer's, one per start.
    std::optional<double> firstBackEnd;
    for (const QString& name : QDir(logFolder).entryList({"stk.*.log"}, QDir::Files)) {
        const QStringList backEnd = LinesOf(QDir(logFolder).filePath(name));
        const std::optional<double> started = backEnd.isEmpty() ? std::nullopt : TimeOf(backEnd.first());
        if (started && (!firstBackEnd || *started < *firstBackEnd)) {
            firstBackEnd = started;
        }
    }
    if (!launched || !passed || !ended || !firstBackEnd) {
        return std::nullopt;
    }
    return InstallPhases{*passed - *launched, *firstBackEnd - *passed, *ended - *firstBackEnd};
}

void InstallPhaseSpreads::Add(const std::optional<InstallPhases>& phases)
{
    if (!phases) {
        ++missing;
        return;
    }
    untilCheckPassed.push_back(phases->untilCheckPassed * 1000);
    untilFirstBackEnd.push_back(phases->untilFirstBackEnd * 1000);
    untilEnd.push_back(phases->untilEnd * 1000);
}

void InstallPhaseSpreads::Print(const char* label) const
{
    std::printf("%s: phases of %zu of our runs (ms, min/median/max)%s\n", label, untilCheckPassed.size(),
                missing > 0 ? QString(", %1 without the lines that tell them").arg(missing).toUtf8().constData()
                            : "");
    const struct {
        const char* name;
        const std::vector<double>& values;
    } rows[] = {{"start -> space check passed", untilCheckPassed},
                {"check passed -> first back end", untilFirstBackEnd},
                {"first back end -> end", untilEnd}};
    for (const auto& row : rows) {
        const Spread spread = SpreadOf(row.values);
        std::printf("  %-31s %.0f / %.0f / %.0f\n", row.name, spread.min, spread.median, spread.max);
    }
}

}  // namespace ZolvaInstaller::Bench

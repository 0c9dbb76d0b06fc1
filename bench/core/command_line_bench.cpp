// Parses a command line whose option file holds 40,000 keys that no option
// knows. The reference reads the same file the same way (as INI settings)
// and keeps its keys, without parsing: what is left over is the parser's own
// bookkeeping, which must grow with the keys, not with their square.

#include "bench/support/comparison.h"
#include "core/commandline/bootstrapper_installer_command_line_parser.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdlib>

using ZolvaInstaller::Core::CommandLine::BootstrapperInstallerCommandLineParser;

namespace {

constexpr int keyCount = 40'000;

const QString& OptionFile()
{
    static const QString path = [] {
        const QString file = QDir::temp().filePath("zolva-bench-unknown-options.ini");
        QFile out(file);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (int i = 0; i < keyCount; ++i) {
                out.write("unknown-key-" + QByteArray::number(i) + "=value\n");
            }
        }
        std::atexit([] { QFile::remove(QDir::temp().filePath("zolva-bench-unknown-options.ini")); });
        return file;
    }();
    return path;
}

void BM_ParseUnknownOptionFile(benchmark::State& state)
{
    const QStringList arguments = {"installer", "--config", OptionFile()};
    for (auto _ : state) {
        BootstrapperInstallerCommandLineParser parser;
        benchmark::DoNotOptimize(parser.Parse(arguments));
        if (parser.GetIncorrectOptionsList().size() != keyCount) {
            state.SkipWithError("the unknown keys were not all listed");
        }
    }
}

void BM_ReadOptionFileOnly(benchmark::State& state)
{
    for (auto _ : state) {
        const QSettings file(OptionFile(), QSettings::IniFormat);
        QStringList keys;
        for (const QString& key : file.allKeys()) {
            keys.append(key);
            benchmark::DoNotOptimize(file.value(key).toString());
        }
        benchmark::DoNotOptimize(keys.size());
    }
}

BENCHMARK(BM_ParseUnknownOptionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOptionFileOnly)->Unit(benchmark::kMillisecond);

ZOLVA_COMPARE("BM_ParseUnknownOptionFile", "BM_ReadOptionFileOnly", 0);

} // namespace

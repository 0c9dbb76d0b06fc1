// Parses and compares a million version texts. The reference is the plain
// regular-expression reading of the same grammar (the expression compiled
// for every text, as a straightforward implementation would do, and once for
// all texts), measured in the same run; the ratios are printed at the end.

#include "core/version.h"
#include "core/version_range.h"

#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using ZolvaInstaller::Core::Version;
using ZolvaInstaller::Core::VersionRange;

namespace {

constexpr int textCount = 1'000'000;

const char* const versionPattern =
    R"(^(?P<major>[0-9]\d*)(\.(?P<minor>[0-9]\d*))?(\.(?P<update>[0-9]\d*))?(\.(?P<build>[0-9]\d*))?(?:-(?P<release>(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+(?P<metadata>[0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)";

// Version texts as manifests and the cache database hold them: mostly plain
// numbers, some with release labels and build metadata.
const QStringList& Texts()
{
    static const QStringList texts = [] {
        std::mt19937 random(20240601);
        const char* labels[] = {"alpha", "beta.2", "rc.1", "rc.10", "0", "preview-3", "R20220515-1200"};
        QStringList list;
        list.reserve(textCount);
        for (int i = 0; i < textCount; ++i) {
            const int count = 1 + int(random() % 4);
            QString text = QString::number(random() % 40);
            for (int n = 1; n < count; ++n) {
                text += '.' + QString::number(random() % 3000);
            }
            if (random() % 4 == 0) {
                text += '-' + QString::fromLatin1(labels[random() % std::size(labels)]);
            }
            if (random() % 10 == 0) {
                text += "+b" + QString::number(random() % 500);
            }
            list.append(text);
        }
        return list;
    }();
    return texts;
}

const std::vector<Version>& Versions()
{
    static const std::vector<Version> versions = [] {
        std::vector<Version> parsed;
        parsed.reserve(textCount);
        for (const QString& text : Texts()) {
            parsed.emplace_back(text);
        }
        return parsed;
    }();
    return versions;
}

void SetItems(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * textCount);
}

void BM_ParseVersions(benchmark::State& state)
{
    const QStringList& texts = Texts();
    for (auto _ : state) {
        for (const QString& text : texts) {
            Version version(text);
            benchmark::DoNotOptimize(version);
        }
    }
    SetItems(state);
}

// The reference: match the grammar's expression and read the captured parts.
// Compiling per text is slow: that reference reads the first 1% of the texts,
// and the ratio compares the time per text.
template <bool compileOnce> void BM_ParseVersionsRegex(benchmark::State& state)
{
    const qsizetype count = compileOnce ? textCount : textCount / 100;
    const QStringList texts = Texts().first(count);
    const QRegularExpression shared(versionPattern);
    for (auto _ : state) {
        for (const QString& text : texts) {
            const QString cleaned = text.simplified().remove(' ');
            const QRegularExpression perText = compileOnce ? shared : QRegularExpression(versionPattern);
            const QRegularExpressionMatch match = (compileOnce ? shared : perText).match(cleaned);
            int numbers[4] = {};
            const char* groups[] = {"major", "minor", "update", "build"};
            for (int i = 0; i < 4; ++i) {
                numbers[i] = match.captured(groups[i]).toInt();
            }
            QString release = match.captured("release");
            QString metadata = match.captured("metadata");
            benchmark::DoNotOptimize(numbers);
            benchmark::DoNotOptimize(release);
            benchmark::DoNotOptimize(metadata);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_CompareVersions(benchmark::State& state)
{
    const std::vector<Version>& versions = Versions();
    for (auto _ : state) {
        int less = 0;
        for (size_t i = 1; i < versions.size(); ++i) {
            less += versions[i - 1] < versions[i];
        }
        benchmark::DoNotOptimize(less);
    }
    SetItems(state);
}

void BM_PrintVersions(benchmark::State& state)
{
    const std::vector<Version>& versions = Versions();
    for (auto _ : state) {
        for (const Version& version : versions) {
            benchmark::DoNotOptimize(version.ToString());
        }
    }
    SetItems(state);
}

void BM_SortVersions(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Version> versions = Versions();
        state.ResumeTiming();
        std::sort(versions.begin(), versions.end());
        benchmark::DoNotOptimize(versions.data());
    }
    SetItems(state);
}

void BM_ParseAndMatchRanges(benchmark::State& state)
{
    const std::vector<Version>& versions = Versions();
    const QString texts[] = {"[1.0,2.0)", "(,20.5]", "[3.1-rc.1,)", "[7.100]", "(0.5,39.2999.2999)"};
    for (auto _ : state) {
        int matched = 0;
        for (size_t i = 0; i < versions.size(); ++i) {
            const VersionRange range(texts[i % std::size(texts)]);
            matched += range.MatchRange(versions[i]);
        }
        benchmark::DoNotOptimize(matched);
    }
    SetItems(state);
}

BENCHMARK(BM_ParseVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVersionsRegex<false>)->Name("BM_ParseVersionsRegexPerText")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVersionsRegex<true>)->Name("BM_ParseVersionsRegexOnce")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMatchRanges)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the time per text of our parser against each
// reference.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) {
                rates[run.benchmark_name()] = rate->second.value;
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double ours = rates["BM_ParseVersions"];
        for (const char* reference : {"BM_ParseVersionsRegexPerText", "BM_ParseVersionsRegexOnce"}) {
            if (ours > 0 && rates[reference] > 0) {
                std::printf("time per text, ours / %s: %.4f\n", reference, rates[reference] / ours);
            }
        }
    }

private:
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

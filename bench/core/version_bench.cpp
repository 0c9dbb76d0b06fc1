// Parses and compares a million version texts. The reference is the plain
// regular-expression reading of the same grammar (the expression compiled
// once for all texts, and for every text as a straightforward reading would
// do), measured in the same run.

#include "bench/support/comparison.h"
#include "core/version.h"
#include "core/version_range.h"

#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using ZolvaInstaller::Core::Version;
using ZolvaInstaller::Core::VersionRange;

namespace {

constexpr int textCount = 1'000'000;

// For "1.2-rc.1+b7" the groups are major 1, minor 2, release "rc.1" and metadata "b7", while
// update and build stay empty. ParseVersionsRegex reads the groups by these names, so the two must
// change together.
const char* const versionPattern =
    R"(^(?P<major>[0-9]\d*)(\.(?P<minor>[0-9]\d*))?(\.(?P<update>[0-9]\d*))?(\.(?P<build>[0-9]\d*))?(?:-(?P<release>(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+(?P<metadata>[0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)";

// Version texts as manifests and the cache database hold them: mostly plain
// numbers, some with release labels and build metadata.
const QStringList& Texts()
{
    static const QStringList texts = [] {
        // The standard fixes the output of mt19937 for a given seed, so every run gets the same
        // texts.
        std::mt19937 random(20240601);
        const char* labels[] = {"alpha", "beta.2", "rc.1", "rc.10", "0", "preview-3", "R20220515-1200"};
        QStringList list;
        list.reserve(textCount);
        for (int i = 0; i < textCount; ++i) {
            // A text has one to four numbers, the first below 40 and the others below 3000. About
            // a quarter get a release label and a tenth get metadata, as in "12.845.3-rc.1+b77".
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

// Parsed once and shared by the compare, print, sort and range benchmarks. They call this before
// their loops or with the timer paused, so parsing these versions is not measured there.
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

// For benchmarks that go through the full list once per iteration; the others pass their own
// count. The multiplication is done in 64 bits because a few thousand iterations would overflow an
// int.
void SetItems(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * textCount);
}

void ParseVersions(benchmark::State& state, qsizetype count)
{
    // Taken before the loop, so it is not timed. `count` must not exceed textCount, the length of
    // the list.
    const QStringList texts = Texts().first(count);
    for (auto _ : state) {
        for (const QString& text : texts) {
            Version version(text);
            benchmark::DoNotOptimize(version);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The reference: match the grammar's expression and read the captured parts.
void ParseVersionsRegex(benchmark::State& state, qsizetype count, bool compileOnce)
{
    const QStringList texts = Texts().first(count);
    const QRegularExpression shared(versionPattern);
    for (auto _ : state) {
        for (const QString& text : texts) {
            // simplified() turns each run of whitespace into one space and remove() drops those,
            // so " 1. 2 " is matched as "1.2".
            const QString cleaned = text.simplified().remove(' ');
            const QRegularExpressionMatch match =
                compileOnce ? shared.match(cleaned) : QRegularExpression(versionPattern).match(cleaned);
            int numbers[4] = {};
            const char* groups[] = {"major", "minor", "update", "build"};
            for (int i = 0; i < 4; ++i) {
                // A group that took no part in the match is captured as an empty string, and
                // toInt() turns that into 0, so "3.7" gives 3, 7, 0, 0.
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

// Compiling the expression per text is slow: that pair reads 1% of the texts.
constexpr qsizetype fewTexts = textCount / 100;

void BM_ParseVersions(benchmark::State& state)
{
    ParseVersions(state, textCount);
}
void BM_ParseVersionsRegexOnce(benchmark::State& state)
{
    ParseVersionsRegex(state, textCount, true);
}
// Reads the same 10000 texts as the per-text expression below, so that the two times cover equal
// work.
void BM_ParseFewVersions(benchmark::State& state)
{
    ParseVersions(state, fewTexts);
}
void BM_ParseFewVersionsRegexPerText(benchmark::State& state)
{
    ParseVersionsRegex(state, fewTexts, false);
}

void BM_CompareVersions(benchmark::State& state)
{
    const std::vector<Version>& versions = Versions();
    for (auto _ : state) {
        int less = 0;
        // Each version is compared with the one before it, so a million versions give 999999
        // comparisons in the unsorted order of the list.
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
        // Sorting works in place, so each iteration needs a new unsorted copy; otherwise later
        // runs would sort a sorted list. The copy is made while the timer is paused.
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
            // The range is parsed again for every version, so the time covers parsing as well as
            // matching. The five texts take turns: version 7 is matched against texts[2],
            // "[3.1-rc.1,)".
            const VersionRange range(texts[i % std::size(texts)]);
            matched += range.MatchRange(versions[i]);
        }
        benchmark::DoNotOptimize(matched);
    }
    SetItems(state);
}

// No iteration count is set, so the library picks one. The default CPU time fits here because
// these benchmarks start no child process.
BENCHMARK(BM_ParseVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVersionsRegexOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFewVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFewVersionsRegexPerText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndMatchRanges)->Unit(benchmark::kMillisecond);

ZOLVA_COMPARE("BM_ParseVersions", "BM_ParseVersionsRegexOnce", 0);
// The small pair is compared only with itself, because its times cover 1% of the texts and cannot
// be set against the full runs.
ZOLVA_COMPARE("BM_ParseFewVersions", "BM_ParseFewVersionsRegexPerText", 0);

} // namespace

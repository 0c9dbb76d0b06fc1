// Unified packages whose lists hold many entries of one coarse key, loaded
// through the file entry point, each against a bare rapidjson parse of the
// same file: 16,000 dependencies on one id, 32,000 supported-system
// definitions of one system, 20,000 provides of one id and 16,000 supported
// IDEs of one IDE, each entry with its own version. Duplicate checks that
// compared every entry with all held entries of its key made these
// quadratic (seconds); the ratio to the parse shows they stay linear.

#include "bench/manifestloader/scratch_files.h"
#include "bench/support/comparison.h"
#include "datamodel/actions/installation_condition.h"
#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/manifest_loader.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <fstream>
#include <string>

namespace {

using namespace ZolvaInstaller;

using Bench::ReadAll;
using Bench::ScratchPath;
using Bench::TempPath;

// A component manifest: the header, then `open`, `count` elements written by
// `element`, then `close`.
template <class Element>
std::string Written(const std::string& name, const char* open, int count, Element element, const char* close)
{
    const std::string path = TempPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << R"({"id": "com.zolva.same.key", "version": "1.0", "type": "component", )" << open;
    for (int i = 0; i < count; ++i) {
        out << (i ? ", " : "");
        element(out, i);
    }
    out << close << "}";
    return path;
}

const std::string& DependenciesFile()
{
    static const ScratchPath scratch{Written(
        "same-id-dependencies.json", R"("dependencies": [)", 16000,
        [](std::ostream& out, int i) {
            out << R"({"id": "com.zolva.one.dependency", "version": "[1.)" << i << R"~(,2.0)", "type": "required"})~";
        },
        "]")};
    return scratch.path;
}

const std::string& SupportedSystemsFile()
{
    static const ScratchPath scratch{Written(
        "same-system-definitions.json", R"("installCondition": {"supportedOS": {"supported": [)", 32000,
        [](std::ostream& out, int i) { out << R"({"type": "ubuntu", "version": "[20.)" << i << R"~(,)"})~"; }, "]}}")};
    return scratch.path;
}

const std::string& ProvidesFile()
{
    static const ScratchPath scratch{Written(
        "same-id-provides.json", R"("provides": [)", 20000,
        [](std::ostream& out, int i) { out << R"({"id": "com.zolva.one.provide", "version": "3.)" << i << R"("})"; },
        "]")};
    return scratch.path;
}

const std::string& SupportedIDEsFile()
{
    static const ScratchPath scratch{Written(
        "same-ide-versions.json", R"("installCondition": {"supportedIDE": [)", 16000,
        [](std::ostream& out, int i) { out << R"({"type": "vs2019", "version": "[16.)" << i << R"~(,)"})~"; }, "]}")};
    return scratch.path;
}

// Ours: the whole load; the entry count is checked so that no duplicate was
// taken for another.
template <const std::string& (*File)(), qsizetype (*Count)(const DataModel::UnifiedPackageManifest&), int expected>
void BM_Load(benchmark::State& state)
{
    const QString path = QString::fromStdString(File());
    for (auto _ : state) {
        const auto package = ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(path);
        if (Count(*package) != expected) {
            state.SkipWithError("entries were lost");
        }
        benchmark::DoNotOptimize(package.get());
    }
}

// The reference: the same file read and parsed by rapidjson alone.
template <const std::string& (*File)()> void BM_Parse(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string text = ReadAll(File());
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(document.MemberCount());
    }
}

qsizetype Dependencies(const DataModel::UnifiedPackageManifest& package)
{
    return package.GetDependencies().size();
}
qsizetype SupportedSystems(const DataModel::UnifiedPackageManifest& package)
{
    return package.GetInstallationCondition().GetSupportedOperatingSystem().GetSupportedOperatingSystems().size();
}
qsizetype Provides(const DataModel::UnifiedPackageManifest& package)
{
    return package.GetProvides().size();
}
qsizetype SupportedIDEs(const DataModel::UnifiedPackageManifest& package)
{
    return package.GetInstallationCondition().GetSupportedIDEs().size();
}

} // namespace

BENCHMARK_TEMPLATE(BM_Load, DependenciesFile, Dependencies, 16000)
    ->Name("BM_LoadDependencies16k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Parse, DependenciesFile)
    ->Name("BM_ParseDependencies16k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Load, SupportedSystemsFile, SupportedSystems, 32000)
    ->Name("BM_LoadSupportedSystems32k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Parse, SupportedSystemsFile)
    ->Name("BM_ParseSupportedSystems32k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Load, ProvidesFile, Provides, 20000)
    ->Name("BM_LoadProvides20k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Parse, ProvidesFile)->Name("BM_ParseProvides20k")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Load, SupportedIDEsFile, SupportedIDEs, 16000)
    ->Name("BM_LoadSupportedIDEs16k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_Parse, SupportedIDEsFile)
    ->Name("BM_ParseSupportedIDEs16k")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

ZOLVA_COMPARE("BM_LoadDependencies16k", "BM_ParseDependencies16k", 0);
ZOLVA_COMPARE("BM_LoadSupportedSystems32k", "BM_ParseSupportedSystems32k", 0);
ZOLVA_COMPARE("BM_LoadProvides20k", "BM_ParseProvides20k", 0);
ZOLVA_COMPARE("BM_LoadSupportedIDEs16k", "BM_ParseSupportedIDEs16k", 0);

// Loading through the plain file entry point and the unified-package
// converter, each against a bare rapidjson parse of the same file: a large
// component manifest (about 10 MB: thousands of payloads, dependencies and
// searchers); a product with 250, 1,000 and 4,000 components embedded; a
// component with 4,000 and 64,000 payloads; a package manifest with 1,000
// generated unified packages inline; and binding every key of
// objects with 1,000 to 100,000 members. The last three must stay linear.

#include "bench/manifestloader/scratch_files.h"
#include "bench/support/comparison.h"
#include "core/json/json_value_base.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "datamodel/searchers/searcher.h"
#include "manifestloader/manifest_loader.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ZolvaInstaller::Bench {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;

// A product delivered with its components embedded: the header, then the
// `packages` array, each element a whole unified package, as the documents
// that embed packages hold them.
struct BenchProduct : DataModel::Manifest {
    QList<std::shared_ptr<DataModel::UnifiedPackageManifest>> packages;
};

class BenchProductReading : public virtual ManifestConverters {
public:
    static std::unique_ptr<BenchProduct> Convert(const JsonObject& json)
    {
        auto product = std::make_unique<BenchProduct>();
        SetCommonManifestValue(product.get(), json);
        ReadIfPresent(u"packages"_s, json, [&](const JsonValueBase& packages) {
            for (const JsonValueBase& element : packages.GetJsonArray()) {
                product->packages.append(ConvertElement(element, &ManifestLoader::ConvertToUnifiedPackageManifest));
            }
        });
        return product;
    }
};

// An object of many members; the converter binds every one of them.
struct WideObject {
    void Add(const QString& value) { values.push_back(value); }
    std::vector<QString> values;
};

class BenchWideReading : public virtual ManifestConverters {
public:
    static std::unique_ptr<WideObject> Convert(const JsonObject& json)
    {
        auto wide = std::make_unique<WideObject>();
        const QList<QString> required;
        for (unsigned i = 0; i < json.ObjectSize(); ++i) {
            SetValue(QString("member%1").arg(i), wide.get(), json, &WideObject::Add, &JsonValueBase::GetString,
                     required);
        }
        return wide;
    }
};

} // namespace ZolvaInstaller::Bench

namespace ZolvaInstaller {
template <>
struct ManifestDocumentConverter<Bench::BenchProduct>
    : ManifestDocumentConverterOf<&Bench::BenchProductReading::Convert> {
};
template <>
struct ManifestDocumentConverter<Bench::WideObject> : ManifestDocumentConverterOf<&Bench::BenchWideReading::Convert> {
};
} // namespace ZolvaInstaller

namespace {

using namespace ZolvaInstaller;

using Bench::ReadAll;
using Bench::ScratchPath;
using Bench::TempPath;

std::string Hex(std::mt19937& random, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        text += "0123456789abcdef"[random() % 16];
    }
    return text;
}

// A component manifest of about 10 MB.
const std::string& PackageFile()
{
    static const ScratchPath scratch{[] {
        const std::string path = TempPath("unified-package-10m.json");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::mt19937 random(11);
        out << R"({"id": "com.zolva.big.component", "version": "12.4.0.1187", "type": "component", )"
            << R"("language": "en-us", "visible": true, "installSize": {"installDir": 987654321}, )"
            << R"("PushBackProductTag": ["suite", "tools"], "payloads": [)";
        const int payloads = 24000;
        for (int p = 0; p < payloads; ++p) {
            out << (p ? ", " : "") << R"({"fileName": "packages/part_)" << p << R"(.cup", "size": )"
                << random() % 100000000 << R"(, "url": "https://downloads.example.invalid/products/big/)" << p
                << R"(.cup", "cache": )" << (p % 3 == 0 ? "true" : "false") << R"(, "preDownload": false, )"
                << R"("sha256": ")" << Hex(random, 64) << R"(", "sha512": ")" << Hex(random, 128) << R"("})";
        }
        out << R"(], "dependencies": [)";
        for (int d = 0; d < 6000; ++d) {
            out << (d ? ", " : "") << R"({"id": "com.zolva.dependency.)" << d << R"(", "version": "[1.)" << d % 50
                << R"~(,3.0)", "type": ")~" << (d % 2 ? "Required" : "optional") << R"(", "visible": )"
                << (d % 5 ? "true" : "false") << R"(, "when": {"productTags": ["suite", "t)" << d % 7 << R"("]}})";
        }
        out << R"(], "searchers": [)";
        for (int s = 0; s < 3000; ++s) {
            out << (s ? ", " : "") << R"({"id": ["Found)" << s << R"(", "Alias)" << s << R"("], )";
            if (s % 2) {
                out << R"("fileName": "[InstallDir]/lib/library)" << s << R"~(.so", "fileVersion": "[1.0,)")~";
            } else {
                out << R"("environmentVariable": "ZOLVA_VARIABLE_)" << s << R"(", "defaultValue": "value )" << s << '"';
            }
            out << R"(, "global": )" << (s % 4 ? "false" : "true") << "}";
        }
        out << "]}";
        return path;
    }()};
    return scratch.path;
}

// One generated component of a product: a little of every kind of entry a
// real component carries.
void WriteComponent(std::ostream& out, int c, std::mt19937& random)
{
    out << R"({"id": "com.zolva.suite.component)" << c << R"(", "version": "2025.1.0.)" << c
        << R"(", "type": "component", "language": "en-us", "visible": )" << (c % 3 ? "true" : "false")
        << R"(, "installSubDir": "component)" << c << R"(", "mutuallyExclusiveGroup": "group)" << c % 10 << '"'
        << R"(, "PushBackProductTag": ["suite", "edition)" << c % 4 << R"("])"
        << R"(, "installDir": {"id": "dir)" << c
        << R"(", "linux": {"perMachine": "/opt/zolva", "perUser": "[UserHome]/zolva"}, "fixed": false})"
        << R"(, "display": {"localized": [{"language": "en-us", "title": "Component )" << c
        << R"(", "description": "What component )" << c << R"( installs"}, {"language": "de-de", "title": "Komponente )"
        << c << R"("}]})"
        << R"(, "installCondition": {"expression": "[HostArchitecture] == 'x64'", "supportedHostArchitecture": ["x64"]})"
        << R"(, "detectCondition": {"expression": "[Component)" << c << R"(Installed]"})"
        << R"(, "coexistence": {"upgrades": [{"id": "com.zolva.suite.component)" << c
        << R"~(", "version": "[2024.0,2025.1)", "action": "remove"}]})~";
    out << R"(, "payloads": [)";
    for (int p = 0; p < 5; ++p) {
        out << (p ? ", " : "") << R"({"fileName": "c)" << c << "_" << p << R"(.cup", "size": )" << random() % 100000000
            << R"(, "url": "https://downloads.example.invalid/c)" << c << "_" << p << R"(.cup", "sha256": ")"
            << Hex(random, 64) << R"("})";
    }
    out << R"(], "dependencies": [)";
    for (int d = 1; d <= 3; ++d) {
        out << (d > 1 ? ", " : "") << R"({"id": "com.zolva.suite.component)" << (c + d) % 1000
            << R"~(", "version": "[2025.1,2026.0)", "type": ")~" << (d == 1 ? "required" : "optional") << R"("})";
    }
    out << R"(], "searchers": [{"id": "Component)" << c << R"(Installed", "fileName": "[InstallDir]/bin/tool)" << c
        << R"("}, {"id": ["Home)" << c << R"("], "environmentVariable": "ZOLVA_HOME", "defaultValue": "/opt"}])"
        << R"(, "customActions": {"id": "register)" << c
        << R"(", "fileName": "bin/register", "executionType": "post-install", "parameters": ["--component", ")" << c
        << R"("]})"
        << R"(, "shortcuts": {"id": "shortcut)" << c << R"(", "fileName": "bin/tool)" << c
        << R"(", "localized": {"language": "en-us", "directory": "Zolva", "title": "Tool )" << c << R"("}})"
        << R"(, "msiInstallProperties": {"ADDLOCAL": "ALL"})"
        << R"(, "installSize": {"installDir": )" << random() % 1000000000
        << R"(, "additionalDirs": {"[TempFolder]": 4096}}})";
}

// A generated file: `head`, then `count` array elements written by `write`,
// then the closing brackets of the array and of the root object.
template <class Write> std::string GeneratedFile(const std::string& name, const char* head, int count, Write write)
{
    const std::string path = TempPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937 random(count);
    out << head;
    for (int i = 0; i < count; ++i) {
        out << (i ? ", " : "");
        write(out, i, random);
    }
    out << "]}";
    return path;
}

// A product manifest with `Components` components embedded.
template <int Components> const std::string& ProductFile()
{
    static const ScratchPath scratch{
        GeneratedFile("product-" + std::to_string(Components) + ".json",
                      R"({"id": "com.zolva.suite", "version": "2025.1", "type": "product", "packages": [)", Components,
                      WriteComponent)};
    return scratch.path;
}

// A package manifest with `Packages` generated unified packages inline, as a
// product line publishes them.
template <int Packages> const std::string& PackageManifestFile()
{
    static const ScratchPath scratch{GeneratedFile(
        "packagemanifest-" + std::to_string(Packages) + ".json",
        R"({"id": "com.zolva.suite.packages", "version": "2025.1", "type": "packagemanifest", )"
        R"("buildDate": "2025-03-01T10:20:30Z", "manifestVersion": "2.0", "productDisplayVersion": "2025 Update 1", )"
        R"("productLineId": "com.zolva.suite", "productLineName": "Zolva Suite", "productLineVersion": "2025", )"
        R"("productRelease": "gold", "packages": [)",
        Packages, WriteComponent)};
    return scratch.path;
}

// A component with `Payloads` payloads and nothing else.
template <int Payloads> const std::string& PayloadsFile()
{
    static const ScratchPath scratch{
        GeneratedFile("payloads-" + std::to_string(Payloads) + ".json",
                      R"({"id": "com.zolva.payloads", "version": "1.0", "type": "component", "payloads": [)", Payloads,
                      [](std::ostream& out, int p, std::mt19937& random) {
                          out << R"({"fileName": "part/)" << p << R"(.cup", "size": )" << random() % 100000000
                              << R"(, "sha256": ")" << Hex(random, 64) << R"("})";
                      })};
    return scratch.path;
}

// An object of `members` string members named member0, member1, ...
const std::string& WideFile(int members)
{
    static std::map<int, ScratchPath> files;
    ScratchPath& file = files[members];
    if (file.path.empty()) {
        file.path = TempPath("wide-" + std::to_string(members) + ".json");
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out << "{";
        for (int i = 0; i < members; ++i) {
            out << (i ? ", " : "") << "\"member" << i << "\": \"value of member " << i << '"';
        }
        out << "}";
    }
    return file.path;
}

// Memory that a round frees stays with the process for the next one, so
// that both sides are timed for their own work rather than for the page
// faults of fresh memory, which cost more than the parse on shared virtual
// machines.
const bool memoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

void BM_LoadUnifiedPackage(benchmark::State& state)
{
    const QString path = QString::fromStdString(PackageFile());
    const auto loaded = ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(path);
    if (loaded->GetPayloads().size() != 24000 || loaded->GetDependencies().size() != 6000 ||
        loaded->GetSearchers().size() != 3000 || loaded->GetProductTags().size() != 2 ||
        loaded->GetDependencies().first().GetWhen().GetProductTags().size() != 2) {
        state.SkipWithError("the manifest did not load completely");
        return;
    }
    size_t payloads = 0;
    for (auto _ : state) {
        const auto package = ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(path);
        payloads =
            size_t(package->GetPayloads().size() + package->GetDependencies().size() + package->GetSearchers().size());
        benchmark::DoNotOptimize(payloads);
    }
    state.counters["entries"] = double(payloads);
}

// The reference: the file read and parsed by rapidjson alone.
void RapidjsonParse(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        const std::string text = ReadAll(path);
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(document.MemberCount());
    }
}

void BM_RapidjsonParseUnifiedPackage(benchmark::State& state)
{
    RapidjsonParse(state, PackageFile());
}

// Ours and the reference in turns, so that both meet the same load of a
// shared machine; the fastest round of each is compared.
template <class Document> void LoadAgainstParseInTurns(benchmark::State& state, const std::string& file)
{
    const QString path = QString::fromStdString(file);
    double ours = 1e9;
    double reference = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::string text = ReadAll(file);
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.MemberCount());
        }
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ManifestLoader::FromFile<Document>(path).get());
        const auto end = std::chrono::steady_clock::now();
        reference = std::min(reference, std::chrono::duration<double, std::milli>(middle - start).count());
        ours = std::min(ours, std::chrono::duration<double, std::milli>(end - middle).count());
    }
    state.counters["ours_ms"] = ours;
    state.counters["reference_ms"] = reference;
    state.counters["ratio"] = ours / reference;
}

void BM_LoadAgainstParseInTurns(benchmark::State& state)
{
    LoadAgainstParseInTurns<DataModel::UnifiedPackageManifest>(state, PackageFile());
}

void BM_LoadProductAgainstParseInTurns(benchmark::State& state)
{
    LoadAgainstParseInTurns<Bench::BenchProduct>(state, ProductFile<1000>());
}

// A product with its components embedded; the time per component must not
// grow with the number of components.
template <int Components> void BM_LoadProduct(benchmark::State& state)
{
    const QString path = QString::fromStdString(ProductFile<Components>());
    const auto loaded = ManifestLoader::FromFile<Bench::BenchProduct>(path);
    if (loaded->packages.size() != Components || loaded->packages.last()->GetPayloads().size() != 5 ||
        loaded->packages.last()->GetShortcuts().size() != 1 ||
        loaded->packages.last()->GetAdditionalDirectorySizes().size() != 1) {
        state.SkipWithError("the product did not load completely");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ManifestLoader::FromFile<Bench::BenchProduct>(path)->packages.size());
    }
    // Seconds per component.
    state.counters["per_component"] =
        benchmark::Counter(Components, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <int Components> void BM_RapidjsonParseProduct(benchmark::State& state)
{
    RapidjsonParse(state, ProductFile<Components>());
}

// The package manifest through its own converter, every unified package
// read whole.
template <int Packages> void BM_LoadPackageManifest(benchmark::State& state)
{
    const QString path = QString::fromStdString(PackageManifestFile<Packages>());
    const auto loaded = ManifestLoader::FromFile<DataModel::PackageManifest>(path);
    if (loaded->GetPackages().size() != Packages || loaded->GetPackages().last()->GetPayloads().size() != 5 ||
        loaded->GetProductLineId() != "com.zolva.suite") {
        state.SkipWithError("the package manifest did not load completely");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ManifestLoader::FromFile<DataModel::PackageManifest>(path)->GetPackages().size());
    }
    state.counters["per_package"] =
        benchmark::Counter(Packages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <int Packages> void BM_RapidjsonParsePackageManifest(benchmark::State& state)
{
    RapidjsonParse(state, PackageManifestFile<Packages>());
}

// Adding payloads stays linear: each is checked against the file names held
// through an index, not a walk over the list.
template <int Payloads> void BM_LoadPayloads(benchmark::State& state)
{
    const QString path = QString::fromStdString(PayloadsFile<Payloads>());
    for (auto _ : state) {
        const auto package = ManifestLoader::FromFile<DataModel::UnifiedPackageManifest>(path);
        if (package->GetPayloads().size() != Payloads) {
            state.SkipWithError("payloads missing");
        }
    }
}

template <int Payloads> void BM_RapidjsonParsePayloads(benchmark::State& state)
{
    RapidjsonParse(state, PayloadsFile<Payloads>());
}

template <int Members> void BM_LoadWideObject(benchmark::State& state)
{
    const QString path = QString::fromStdString(WideFile(Members));
    for (auto _ : state) {
        const auto wide = ManifestLoader::FromFile<Bench::WideObject>(path);
        if (wide->values.size() != size_t(Members)) {
            state.SkipWithError("members missing");
        }
    }
}

template <int Members> void BM_RapidjsonParseWideObject(benchmark::State& state)
{
    RapidjsonParse(state, WideFile(Members));
}

} // namespace

BENCHMARK(BM_LoadUnifiedPackage)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_RapidjsonParseUnifiedPackage)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_LoadAgainstParseInTurns)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadProduct, 250)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseProduct, 250)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadProduct, 1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseProduct, 1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_LoadProductAgainstParseInTurns)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadProduct, 4000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseProduct, 4000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadPackageManifest, 1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParsePackageManifest, 1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadPayloads, 4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParsePayloads, 4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadPayloads, 64000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParsePayloads, 64000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadWideObject, 1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadWideObject, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadWideObject, 100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

ZOLVA_COMPARE("BM_LoadUnifiedPackage", "BM_RapidjsonParseUnifiedPackage", 2.0);
// The product of 1,000 components is the figure to watch; the ratios at 250
// and 4,000 components, and at 4,000 and 64,000 payloads, stay close to it
// when loading is linear in the components and the payloads.
ZOLVA_COMPARE("BM_LoadProduct<1000>", "BM_RapidjsonParseProduct<1000>", 0);
ZOLVA_COMPARE("BM_LoadProduct<250>", "BM_RapidjsonParseProduct<250>", 0);
ZOLVA_COMPARE("BM_LoadProduct<4000>", "BM_RapidjsonParseProduct<4000>", 0);
// A package manifest holds its unified packages as a product does: its
// ratio stays close to that of the product of 1,000 components.
ZOLVA_COMPARE("BM_LoadPackageManifest<1000>", "BM_RapidjsonParsePackageManifest<1000>", 0);
ZOLVA_COMPARE("BM_LoadPayloads<4000>", "BM_RapidjsonParsePayloads<4000>", 0);
ZOLVA_COMPARE("BM_LoadPayloads<64000>", "BM_RapidjsonParsePayloads<64000>", 0);
// Binding stays linear in the members: the time per member grows by less
// than twice from 1,000 to 100,000 members (cache misses), where a walk over
// the members for every key would make it 100 times longer.
ZOLVA_COMPARE("BM_LoadWideObject<1000>", "BM_RapidjsonParseWideObject<1000>", 0);
ZOLVA_COMPARE("BM_LoadWideObject<10000>", "BM_RapidjsonParseWideObject<10000>", 0);
ZOLVA_COMPARE("BM_LoadWideObject<100000>", "BM_RapidjsonParseWideObject<100000>", 0);

// Loading a large unified-package manifest (about 10 MB: thousands of
// payloads, dependencies and searchers) through the plain file entry point
// and the binders, against a bare rapidjson parse of the same file; and
// binding every key of objects with 1,000 to 100,000 members, which must
// stay linear in the number of members.

#include "bench/support/comparison.h"
#include "core/json/json_value_base.h"
#include "datamodel/package/unified_package_manifest.h"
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

// A unified package read by the converter below.
struct BenchPackage : DataModel::UnifiedPackageManifest {};

// The converter shape that the unified package's own converter has, for
// the parts measured here: the header, then the payload, dependency and
// searcher lists, each element through its converter.
class BenchPackageReading : public virtual ManifestConverters {
public:
    static std::unique_ptr<BenchPackage> Convert(const JsonObject& json)
    {
        auto package = std::make_unique<BenchPackage>();
        SetCommonManifestValue(package.get(), json);
        SetValue(u"installationDirectorySize"_s, package.get(), json,
                 &DataModel::UnifiedPackageManifest::SetInstallationDirectorySize, &JsonValueBase::GetInt64, {});
        SetValue(u"visible"_s, package.get(), json, &DataModel::UnifiedPackageManifest::SetVisible,
                 &JsonValueBase::GetBool, {});
        PushBackAllSimpleObj(u"PushBackProductTag"_s, json, package.get(),
                             &DataModel::UnifiedPackageManifest::PushBackProductTag, &JsonValueBase::GetString, {});
        PushBackAllObj(u"payloads"_s, json, package.get(), &DataModel::UnifiedPackageManifest::PushBackPayload,
                       ToPayload, {});
        PushBackAllObj(u"dependencies"_s, json, package.get(), &DataModel::UnifiedPackageManifest::PushBackDependency,
                       ToDependency, {});
        PushBackAllObj(u"searchers"_s, json, package.get(), &DataModel::UnifiedPackageManifest::PushBackSearcher,
                       ToSearcher, {});
        return package;
    }

private:
    static DataModel::Payload ToPayload(const JsonObject& json)
    {
        static const QList<QString> required{u"fileName"_s};
        DataModel::Payload payload;
        SetValue(u"cache"_s, &payload, json, &DataModel::Payload::SetCache, &JsonValueBase::GetBool, required);
        SetValue(u"preDownload"_s, &payload, json, &DataModel::Payload::SetPreDownload, &JsonValueBase::GetBool,
                 required);
        SetValue(u"fileName"_s, &payload, json, &DataModel::Payload::SetFileName, &JsonValueBase::GetString, required);
        SetValue(u"size"_s, &payload, json, &DataModel::Payload::SetSize, &JsonValueBase::GetInt64, required);
        SetValue(u"url"_s, &payload, json, &DataModel::Payload::SetUrl, &JsonValueBase::GetString, required);
        for (const auto& [key, algorithm] : {std::pair{u"sha256"_s, Core::ChecksumAlgorithm::Sha256},
                                             std::pair{u"sha384"_s, Core::ChecksumAlgorithm::Sha384},
                                             std::pair{u"sha512"_s, Core::ChecksumAlgorithm::Sha512}}) {
            ReadIfPresent(key, json, [&, algorithm = algorithm](const JsonValueBase& value) {
                DataModel::CheckSum checksum;
                checksum.SetAlgorithm(algorithm);
                checksum.SetValue(value.GetString());
                payload.PushBackCheckSum(checksum);
            });
        }
        return payload;
    }

    static DataModel::Dependency ToDependency(const JsonObject& json)
    {
        static const QList<QString> required{u"id"_s};
        DataModel::Dependency dependency;
        SetValue(u"id"_s, &dependency, json, &DataModel::Dependency::SetId, &JsonValueBase::GetString, required);
        SetValue(u"version"_s, &dependency, json, &DataModel::Dependency::SetVersion, &JsonValueBase::GetString,
                 required);
        SetValue(u"type"_s, &dependency, json, &DataModel::Dependency::SetType, dependencyType, required);
        SetValue(u"visible"_s, &dependency, json, &DataModel::Dependency::SetVisible, &JsonValueBase::GetBool,
                 required);
        ReadIfPresent(u"when"_s, json, [&](const JsonValueBase& when) {
            PushBackAllSimpleObj(u"productTags"_s, when.GetJsonObject(), &dependency,
                                 &DataModel::Dependency::PushBackProductTag, &JsonValueBase::GetString, {});
        });
        return dependency;
    }

    static DataModel::Searcher ToSearcher(const JsonObject& json)
    {
        DataModel::Searcher searcher;
        SetValue(u"fileName"_s, &searcher, json, &DataModel::Searcher::SetFileName, &JsonValueBase::GetString, {});
        SetValue(u"fileVersion"_s, &searcher, json, &DataModel::Searcher::SetFileVersion, &JsonValueBase::GetString,
                 {});
        SetValue(u"environmentVar"_s, &searcher, json, &DataModel::Searcher::SetEnvironmentVar,
                 &JsonValueBase::GetString, {});
        SetValue(u"defaultValue"_s, &searcher, json, &DataModel::Searcher::SetDefaultValue, &JsonValueBase::GetString,
                 {});
        SetValue(u"global"_s, &searcher, json, &DataModel::Searcher::SetGlobal, &JsonValueBase::GetBool, {});
        PushBackAllSimpleObj(u"id"_s, json, &searcher, &DataModel::Searcher::PushBackId, &JsonValueBase::GetString, {});
        return searcher;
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
struct ManifestDocumentConverter<Bench::BenchPackage>
    : ManifestDocumentConverterOf<&Bench::BenchPackageReading::Convert> {
};
template <>
struct ManifestDocumentConverter<Bench::WideObject> : ManifestDocumentConverterOf<&Bench::BenchWideReading::Convert> {
};
} // namespace ZolvaInstaller

namespace {

using namespace ZolvaInstaller;

std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-" + name;
}

struct ScratchPath {
    std::string path;
    ~ScratchPath() { std::remove(path.c_str()); }
};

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
            << R"("language": "en-us", "visible": true, "installationDirectorySize": 987654321, )"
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
                out << R"("environmentVar": "ZOLVA_VARIABLE_)" << s << R"(", "defaultValue": "value )" << s << '"';
            }
            out << R"(, "global": )" << (s % 4 ? "false" : "true") << "}";
        }
        out << "]}";
        return path;
    }()};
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

std::string ReadAll(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string text;
    if (file) {
        std::fseek(file, 0, SEEK_END);
        text.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        text.resize(std::fread(text.data(), 1, text.size(), file));
        std::fclose(file);
    }
    return text;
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
    const auto loaded = ManifestLoader::FromFile<Bench::BenchPackage>(path);
    if (loaded->GetPayloads().size() != 24000 || loaded->GetDependencies().size() != 6000 ||
        loaded->GetSearchers().size() != 3000 || loaded->GetProductTags().size() != 2 ||
        loaded->GetDependencies().first().GetWhen().GetProductTags().size() != 2) {
        state.SkipWithError("the manifest did not load completely");
        return;
    }
    size_t payloads = 0;
    for (auto _ : state) {
        const auto package = ManifestLoader::FromFile<Bench::BenchPackage>(path);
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
void BM_LoadAgainstParseInTurns(benchmark::State& state)
{
    const QString path = QString::fromStdString(PackageFile());
    double ours = 1e9;
    double reference = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::string text = ReadAll(PackageFile());
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.MemberCount());
        }
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ManifestLoader::FromFile<Bench::BenchPackage>(path)->GetPayloads().size());
        const auto end = std::chrono::steady_clock::now();
        reference = std::min(reference, std::chrono::duration<double, std::milli>(middle - start).count());
        ours = std::min(ours, std::chrono::duration<double, std::milli>(end - middle).count());
    }
    state.counters["ours_ms"] = ours;
    state.counters["reference_ms"] = reference;
    state.counters["ratio"] = ours / reference;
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
BENCHMARK_TEMPLATE(BM_LoadWideObject, 1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadWideObject, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoadWideObject, 100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_RapidjsonParseWideObject, 100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

ZOLVA_COMPARE("BM_LoadUnifiedPackage", "BM_RapidjsonParseUnifiedPackage", 2.0);
// Binding stays linear in the members: the time per member grows by less
// than twice from 1,000 to 100,000 members (cache misses), where a walk over
// the members for every key would make it 100 times longer.
ZOLVA_COMPARE("BM_LoadWideObject<1000>", "BM_RapidjsonParseWideObject<1000>", 0);
ZOLVA_COMPARE("BM_LoadWideObject<10000>", "BM_RapidjsonParseWideObject<10000>", 0);
ZOLVA_COMPARE("BM_LoadWideObject<100000>", "BM_RapidjsonParseWideObject<100000>", 0);

// Parsing a large manifest (about 50 MB of manifest-shaped JSON) with
// ParseJsonFile against a plain rapidjson parse of the same file, and writing
// it pretty with WriteJsonFile (replacing the file safely, so with a sync to
// disk) against rapidjson's PrettyWriter writing in place, without and with
// that sync.

#include "bench/support/comparison.h"
#include "core/json/json.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using ZolvaInstaller::Core::Json::JsonDocument;

constexpr size_t bufferSize = 65536;

// An empty TMPDIR is treated like an unset one: both give "/tmp/zolva-bench-" plus the name.
std::string TempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zolva-bench-" + name;
}

// A file that is removed when the program ends.
struct ScratchPath {
    std::string path;
    ~ScratchPath() { std::remove(path.c_str()); }
};

// A package manifest with components, payloads, checksums and dependencies,
// grown to about 50 MB.
const std::string& ManifestFile()
{
    // The lambda runs once, on the first call, and the file lives until the static object is
    // destroyed at exit. Callers fetch the path before their loops, so generating the manifest is
    // not timed.
    static const ScratchPath scratch{[] {
        const std::string file = TempPath("manifest-50m.json");
        std::FILE* out = std::fopen(file.c_str(), "wb");
        // The fixed seed gives the same sequence of random numbers in every run.
        std::mt19937 random(7);
        const auto hex = [&](int length) {
            std::string text;
            for (int i = 0; i < length; ++i) {
                text += "0123456789abcdef"[random() % 16];
            }
            return text;
        };
        std::fputs("{\"id\": \"com.zolva.product\", \"version\": \"4.3.2.886\", \"components\": [", out);
        long written = 0;
        // Only component bytes are counted, and the check comes before each component, so the file
        // ends with the first one that reaches 50000000 bytes.
        for (int c = 0; written < 50L * 1000 * 1000; ++c) {
            // The comma goes before every component but the first, which keeps the array valid
            // without knowing which one is last. Component 123 gets version "1.23.0-rc.1".
            std::string component = (c ? "," : "") + std::string("{\"id\": \"component.") + std::to_string(c) +
                                    "\", \"version\": \"1." + std::to_string(c % 100) +
                                    ".0-rc.1\", \"visible\": true, \"size\": " + std::to_string(random()) +
                                    ", \"title\": \"[ComponentTitle|Name[%1]]\", \"payloads\": [";
            for (int p = 0; p < 8; ++p) {
                component += (p ? "," : "") + std::string("{\"fileName\": \"payload_") + std::to_string(p) +
                             ".tgz\", \"size\": " + std::to_string(random() % 100000000) +
                             ", \"checksums\": [{\"algorithm\": \"sha256\", \"value\": \"" + hex(64) +
                             "\"}, {\"algorithm\": \"sha512\", \"value\": \"" + hex(128) + "\"}]}";
            }
            // Half the index is never above the index, so a dependency names a component already
            // in the file: component 123 requires component 61, and component 0 names itself.
            component += "], \"dependencies\": [{\"id\": \"component." + std::to_string(c / 2) +
                         "\", \"type\": \"required\", \"range\": \"[1.0,2.0)\"}], \"ratio\": 0.25}";
            std::fputs(component.c_str(), out);
            written += long(component.size());
        }
        std::fputs("]}", out);
        std::fclose(out);
        return file;
    }()};
    return scratch.path;
}

void BM_ParseJsonFile(benchmark::State& state)
{
    const QString path = QString::fromStdString(ManifestFile());
    for (auto _ : state) {
        // A new document per iteration keeps one parse from reusing the memory of the last, and
        // puts freeing the parsed tree inside the measured time, as in the reference.
        JsonDocument document;
        if (document.ParseJsonFile(path) != 0) {
            state.SkipWithError("parse failed");
        }
    }
}

void BM_RapidjsonParseFile(benchmark::State& state)
{
    const std::string& path = ManifestFile();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        // The buffer is allocated per run and must outlive the stream, which only points into it.
        const auto buffer = std::make_unique<char[]>(bufferSize);
        rapidjson::FileReadStream stream(file, buffer.get(), bufferSize);
        rapidjson::Document document;
        document.ParseStream(stream);
        std::fclose(file);
        if (document.HasParseError()) {
            state.SkipWithError("parse failed");
        }
    }
}

void BM_WriteJsonFilePretty(benchmark::State& state)
{
    JsonDocument document;
    // Parsing happens once, ahead of the loop, so only the writing is measured.
    document.ParseJsonFile(QString::fromStdString(ManifestFile()));
    const QString out = QString::fromStdString(TempPath("written-ours.json"));
    for (auto _ : state) {
        if (document.WriteJsonFile(out, true) != 0) {
            state.SkipWithError("write failed");
        }
    }
    std::remove(out.toStdString().c_str());
}

// The reference writer; `synced` adds the sync to disk that a safe
// replacement needs, for a comparison of equal work.
void RapidjsonPrettyWrite(benchmark::State& state, bool synced)
{
    std::FILE* in = std::fopen(ManifestFile().c_str(), "rb");
    // The same buffer serves reading and then writing. That works because ParseStream copies
    // strings into the document, so nothing in it points into the buffer when the writer
    // overwrites it.
    const auto buffer = std::make_unique<char[]>(bufferSize);
    rapidjson::FileReadStream input(in, buffer.get(), bufferSize);
    rapidjson::Document document;
    document.ParseStream(input);
    std::fclose(in);
    const std::string out = TempPath("written-reference.json");
    for (auto _ : state) {
        // Opening with "wb" truncates the same file in each iteration, so the reference writes in
        // place with no temporary file or rename.
        std::FILE* file = std::fopen(out.c_str(), "wb");
        rapidjson::FileWriteStream stream(file, buffer.get(), bufferSize);
        rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(stream);
        document.Accept(writer);
        // Data moves down one layer at a time: Flush hands the stream's buffer to the FILE, fflush
        // hands that to the kernel, and fsync forces it to disk. Syncing earlier would miss
        // whatever still sat in a buffer above.
        stream.Flush();
        if (synced) {
            std::fflush(file);
            ::fsync(::fileno(file));
        }
        std::fclose(file);
    }
    std::remove(out.c_str());
}

void BM_RapidjsonPrettyWrite(benchmark::State& state)
{
    RapidjsonPrettyWrite(state, false);
}

void BM_RapidjsonPrettyWriteSynced(benchmark::State& state)
{
    RapidjsonPrettyWrite(state, true);
}

// Wall time is used because waiting for the disk, above all in fsync, takes hardly any CPU time.
BENCHMARK(BM_ParseJsonFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RapidjsonParseFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WriteJsonFilePretty)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RapidjsonPrettyWrite)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RapidjsonPrettyWriteSynced)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

ZOLVA_COMPARE("BM_ParseJsonFile", "BM_RapidjsonParseFile", 1.2);
// The same writer is compared twice: here with a reference that leaves the data in the kernel's
// cache, and next with one that also waits for the disk.
ZOLVA_COMPARE("BM_WriteJsonFilePretty", "BM_RapidjsonPrettyWrite", 1.2);
ZOLVA_COMPARE("BM_WriteJsonFilePretty", "BM_RapidjsonPrettyWriteSynced", 1.2);

} // namespace

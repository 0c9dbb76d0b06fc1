// Extraction speed of the archive handler against `bsdtar -xf` on the same
// archives in the same run: a tgz of 20,000 files (about 500 MB) and a tgz
// of one 1 GB member. The archives are written on first use into a
// temporary folder (under ZOLVA_BENCH_DIR when set); ZOLVA_BENCH_SCALE
// (default 1) scales their sizes for a quick run.

#include "bench/support/comparison.h"
#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"

#include <QDir>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

using namespace ZolvaInstaller;

namespace {

// An unset variable gives 1. Text that atof cannot read gives 0, which leaves a single one-byte
// file in one archive and an empty payload in the other.
double Scale()
{
    const char* scale = std::getenv("ZOLVA_BENCH_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// 1 MiB of bytes that compress about as well as program files do.
QByteArray FillerBlock()
{
    static const char* const words[] = {"load",  "store", "jump", "call", "ret",  "push", "pop", "mov",
                                        "0x3f2", "0x1c",  "lea",  "xor",  "test", "cmp",  "add", "sub"};
    QByteArray block;
    block.reserve(1 << 20);
    // The fixed nonzero start value makes the xorshift steps below yield the same bytes in every
    // run; a state of zero would stay zero.
    quint32 state = 2463534242u;
    while (block.size() < (1 << 20)) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // About one step in three adds a word, whose repeats gzip can shorten. The others add
        // three raw bytes, which hardly compress, so this split sets the compression ratio.
        if (state % 3 == 0) {
            block.append(words[state % 16]).append(' ');
        } else {
            block.append(char(state >> 8)).append(char(state >> 16)).append(char(state >> 24));
        }
    }
    // The last append can run a few bytes past the limit, so the block is cut to exactly 1048576
    // bytes.
    block.resize(1 << 20);
    return block;
}

// Any result but ARCHIVE_OK throws, so even a libarchive warning stops the writing. The error text
// can be null, hence the fallback.
void Check(archive* a, int result)
{
    if (result != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "libarchive failed");
    }
}

// Owns one libarchive writer for a gzip-compressed tar. Entries go out in call order, and the
// archive is complete only once the destructor has closed the writer, so nothing should read the
// file before then. Copying is disabled because two owners would free the same writer.
class TgzWriter {
public:
    explicit TgzWriter(const QString& path) : a(archive_write_new())
    {
        Check(a, archive_write_set_format_pax_restricted(a));
        Check(a, archive_write_add_filter_gzip(a));
        Check(a, archive_write_open_filename(a, path.toUtf8().constData()));
    }
    ~TgzWriter()
    {
        archive_write_close(a);
        archive_write_free(a);
    }
    TgzWriter(const TgzWriter&) = delete;
    TgzWriter& operator=(const TgzWriter&) = delete;

    void Directory(const std::string& name) { Header(name, AE_IFDIR, 0755, 0); }

    // `size` bytes of the filler, starting at `offset` and wrapping around.
    void File(const std::string& name, const QByteArray& filler, qint64 size, qint64 offset)
    {
        // Tar stores the size ahead of the content, so the header must announce exactly as many
        // bytes as the loop then writes.
        Header(name, AE_IFREG, 0644, size);
        for (qint64 written = 0; written < size;) {
            const qint64 start = (offset + written) % filler.size();
            // A chunk stops at the end of the filler. With offset 1045245 and size 36251, the
            // first chunk is 3331 bytes, and the second starts at 0 with the other 32920.
            const qint64 chunk = std::min(size - written, qint64(filler.size()) - start);
            // Passing ARCHIVE_FATAL makes Check throw with the writer's own error text.
            if (archive_write_data(a, filler.constData() + start, size_t(chunk)) != chunk) {
                Check(a, ARCHIVE_FATAL);
            }
            written += chunk;
        }
    }

private:
    void Header(const std::string& name, unsigned int type, int mode, qint64 size)
    {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, mode);
        archive_entry_set_size(entry, size);
        archive_entry_set_mtime(entry, 1700000000, 0);
        // The result is held until the entry is freed, so a throw from Check does not leak the
        // entry.
        const int result = archive_write_header(a, entry);
        archive_entry_free(entry);
        Check(a, result);
    }

    archive* a;
};

// The two archives, written once and removed at exit.
struct Corpus {
    // Must stay the first member, because the two paths below are built from it during
    // initialisation. Its destructor deletes the folder with the archives in it.
    QTemporaryDir work{qEnvironmentVariable("ZOLVA_BENCH_DIR", QDir::tempPath()) + "/zolva-archive-bench-XXXXXX"};
    QString manyFiles = work.filePath("many-files.tgz");
    QString oneMember = work.filePath("one-member.tgz");

    Corpus()
    {
        const QByteArray filler = FillerBlock();
        const int files = std::max(1, int(20000 * Scale()));
        // At scale 1 this is 25000. File 1 then gets 1 + 119 * 25000 / 100 = 29751 bytes, since
        // 7919 % 200 is 119, and sizes run from 1 to 49751.
        const qint64 average = qint64(500e6 * Scale()) / files;
        {
            TgzWriter writer(manyFiles);
            for (int i = 0; i < files; ++i) {
                const std::string folder = "app/module" + std::to_string(i / 100);
                // The folder entry precedes its files: file 250 goes into app/module2, whose entry
                // was written at i = 200.
                if (i % 100 == 0) {
                    writer.Directory(folder);
                }
                // Sizes from a few bytes to twice the average.
                const qint64 size = 1 + (qint64(i) * 7919 % 200) * average / 100;
                // The shifting offset gives neighbouring files different content.
                writer.File(folder + "/file" + std::to_string(i) + ".dat", filler, size, qint64(i) * 4099);
            }
        }
        TgzWriter writer(oneMember);
        // The filler repeats every 1 MiB here, but deflate looks back only 32 KiB, so the repeats
        // do not make this member compress better.
        writer.File("payload.bin", filler, qint64(1e9 * Scale()), 0);
    }
};

// The corpus is built on the first call. The benchmarks call this before their timed loops, so
// writing the archives is not measured.
const Corpus& Archives()
{
    static const Corpus corpus;
    return corpus;
}

void RemoveOutput(const QString& folder)
{
    QDir(folder).removeRecursively();
    sync();  // every run starts without the last one's writes pending
}

void ExtractWithHandler(benchmark::State& state, const QString& archivePath)
{
    const QString out = Archives().work.filePath("out-handler");
    for (auto _ : state) {
        // A new handler per iteration puts its creation inside the measured time, much as each
        // bsdtar run includes the start of its process.
        const std::unique_ptr<Core::Archive::IArchive> handler =
            Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
        handler->Extract(archivePath, out);
        if (handler->GetStatus() != Core::ReturnCode::Success) {
            state.SkipWithError(handler->GetErrorMessage().toStdString().c_str());
        }
        state.PauseTiming();
        RemoveOutput(out);
        state.ResumeTiming();
    }
}

void ExtractWithBsdtar(benchmark::State& state, const QString& archivePath)
{
    const QString out = Archives().work.filePath("out-bsdtar");
    const std::string command = "bsdtar -xf '" + archivePath.toStdString() + "' -C '" + out.toStdString() + "'";
    for (auto _ : state) {
        // bsdtar changes into the -C folder before extracting, so it has to exist. RemoveOutput
        // deletes it after each run, and it is made again off the clock.
        state.PauseTiming();
        QDir().mkpath(out);
        state.ResumeTiming();
        if (Bench::RunCommand(command) != 0) {
            state.SkipWithError("bsdtar -xf failed");
        }
        state.PauseTiming();
        RemoveOutput(out);
        state.ResumeTiming();
    }
}

void BM_HandlerManyFiles(benchmark::State& state) { ExtractWithHandler(state, Archives().manyFiles); }
void BM_BsdtarManyFiles(benchmark::State& state) { ExtractWithBsdtar(state, Archives().manyFiles); }
void BM_HandlerOneMember(benchmark::State& state) { ExtractWithHandler(state, Archives().oneMember); }
void BM_BsdtarOneMember(benchmark::State& state) { ExtractWithBsdtar(state, Archives().oneMember); }

// Real time is needed because bsdtar works in a child process, whose CPU time is not part of this
// process's own.
BENCHMARK(BM_HandlerManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarManyFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HandlerOneMember)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarOneMember)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

ZOLVA_COMPARE("BM_HandlerManyFiles", "BM_BsdtarManyFiles", 1.2);
ZOLVA_COMPARE("BM_HandlerOneMember", "BM_BsdtarOneMember", 1.2);

}  // namespace

// Extraction speed of the archive handler against `bsdtar -xf` on the same
// archives in the same run: a tgz of 20,000 files (about 500 MB) and a tgz
// of one 1 GB member. The archives are written first, into a temporary
// folder (or ZOLVA_BENCH_DIR); ZOLVA_BENCH_SCALE (default 1) scales their
// sizes for a quick run. Prints handler/bsdtar per archive at the end.

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

using namespace ZolvaInstaller;

namespace {

struct Corpus {
    QString manyFiles;
    QString oneMember;
    QString outputRoot;
};

Corpus* corpus = nullptr;

double Scale()
{
    const char* scale = std::getenv("ZOLVA_BENCH_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// Bytes that compress about as well as program files do.
QByteArray FillerBlock()
{
    static const char* const words[] = {"load",  "store", "jump", "call", "ret",  "push", "pop", "mov",
                                        "0x3f2", "0x1c",  "lea",  "xor",  "test", "cmp",  "add", "sub"};
    QByteArray block;
    block.reserve(1 << 20);
    quint32 state = 2463534242u;
    while (block.size() < (1 << 20)) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (state % 3 == 0) {
            block.append(words[state % 16]).append(' ');
        } else {
            block.append(char(state >> 8)).append(char(state >> 16)).append(char(state >> 24));
        }
    }
    block.resize(1 << 20);
    return block;
}

void Check(archive* a, int result)
{
    if (result != ARCHIVE_OK) {
        throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "libarchive failed");
    }
}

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

    void Directory(const std::string& name) { Header(name, AE_IFDIR, 0755, 0); }

    void File(const std::string& name, const QByteArray& filler, qint64 size, qint64 offset)
    {
        Header(name, AE_IFREG, 0644, size);
        qint64 written = 0;
        while (written < size) {
            const qint64 start = (offset + written) % filler.size();
            const qint64 chunk = std::min(size - written, qint64(filler.size()) - start);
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
        const int result = archive_write_header(a, entry);
        archive_entry_free(entry);
        Check(a, result);
    }

    archive* a;
};

void WriteManyFiles(const QString& path, int files, qint64 totalBytes, const QByteArray& filler)
{
    TgzWriter writer(path);
    const int perFolder = 100;
    const qint64 average = totalBytes / files;
    for (int i = 0; i < files; ++i) {
        const std::string folder = "app/module" + std::to_string(i / perFolder);
        if (i % perFolder == 0) {
            writer.Directory(folder);
        }
        // Sizes from a few bytes to twice the average.
        const qint64 size = 1 + (qint64(i) * 7919 % 200) * average / 100;
        writer.File(folder + "/file" + std::to_string(i) + ".dat", filler, size, qint64(i) * 4099);
    }
}

void RemoveOutput(const QString& folder)
{
    QDir(folder).removeRecursively();
    sync();  // every run starts without the last one's writes pending
}

void ExtractWithHandler(benchmark::State& state, const QString& archivePath)
{
    const QString out = corpus->outputRoot + "/handler";
    for (auto _ : state) {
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
    const QString out = corpus->outputRoot + "/bsdtar";
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    if (bsdtar.isEmpty()) {
        state.SkipWithError("bsdtar is not installed");
        return;
    }
    for (auto _ : state) {
        QDir().mkpath(out);
        if (QProcess::execute(bsdtar, {"-xf", archivePath, "-C", out}) != 0) {
            state.SkipWithError("bsdtar failed");
        }
        state.PauseTiming();
        RemoveOutput(out);
        state.ResumeTiming();
    }
}

// Collects the mean wall time of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }

    void PrintRatio(const std::string& label, const std::string& ours, const std::string& reference) const
    {
        const auto a = FindPrefix(ours);
        const auto b = FindPrefix(reference);
        if (a > 0 && b > 0) {
            std::printf("ratio %s: handler / bsdtar -xf = %.3f\n", label.c_str(), a / b);
        }
    }

private:
    double FindPrefix(const std::string& prefix) const
    {
        for (const auto& [name, value] : seconds) {
            if (name.rfind(prefix, 0) == 0) {
                return value;
            }
        }
        return 0;
    }

    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString base = qEnvironmentVariable("ZOLVA_BENCH_DIR", QDir::tempPath());
    QTemporaryDir work(base + "/zolva-archive-bench-XXXXXX");
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder under %s\n", qPrintable(base));
        return 1;
    }
    const double scale = Scale();
    Corpus files{work.filePath("many-files.tgz"), work.filePath("one-member.tgz"), work.filePath("out")};
    corpus = &files;
    const QByteArray filler = FillerBlock();
    std::printf("writing the archives into %s ...\n", qPrintable(work.path()));
    WriteManyFiles(files.manyFiles, std::max(1, int(20000 * scale)), qint64(500e6 * scale), filler);
    {
        TgzWriter writer(files.oneMember);
        writer.File("payload.bin", filler, qint64(1e9 * scale), 0);
    }

    for (const auto& [label, archivePath] :
         {std::pair{"many_files", files.manyFiles}, {"one_member", files.oneMember}}) {
        const std::string name = label;
        benchmark::RegisterBenchmark(("handler/" + name).c_str(), ExtractWithHandler, archivePath)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("bsdtar/" + name).c_str(), ExtractWithBsdtar, archivePath)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("20,000 files / 500 MB", "handler/many_files", "bsdtar/many_files");
    reporter.PrintRatio("one 1 GB member", "handler/one_member", "bsdtar/one_member");
    benchmark::Shutdown();
    return 0;
}
